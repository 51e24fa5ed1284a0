// The page's words: both languages say the same things, and the Japanese
// table of d88info's problems names exactly the codes d88info has, as its own
// table of codes lists them.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const support = require('./support.js');

function load(file) {
    const context = {};
    vm.runInNewContext(fs.readFileSync(path.join(support.top, 'web', file), 'utf8'), context);
    return context;
}

// The codes of d88info's table, inspection/problemcodes.h: a row a code, the
// code's name the first string of the row.
function inspectorCodes() {
    const table = fs.readFileSync(path.join(support.top, 'inspection', 'problemcodes.h'), 'utf8');
    return [...table.matchAll(/\{ProblemCode::\w+,\s*"([a-z0-9-]+)"/g)].map((match) => match[1]);
}

test('the Japanese problem texts name exactly d88info\'s codes', () => {
    const { ProblemTexts } = load('problemtexts.js');
    const codes = inspectorCodes();
    assert.ok(codes.length > 20, `codes read from problemcodes.h: ${codes.length}`);
    assert.deepEqual(Object.keys(ProblemTexts.ja).sort(), [...codes].sort());
});

test('a problem without a Japanese text shows d88info\'s own', () => {
    const { problemText } = load('problemtexts.js');
    assert.equal(problemText({ code: 'no-such-code', message: 'as d88info said it' }, 'ja'), 'as d88info said it');
    assert.equal(problemText({ code: 'sector-status', message: 'status 0xB0' }, 'en'), 'status 0xB0');
    assert.match(problemText({ code: 'sector-status', message: 'status 0xB0' }, 'ja'), /ステータス/);
});

test('both languages have every text, of the same kind', () => {
    const { Texts } = load('texts.js');
    const shape = (value) => (typeof value === 'object' && value !== null
        ? Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, shape(inner)])) : typeof value);
    assert.deepEqual(shape(Texts.ja), shape(Texts.en));
});

// The texts of tolvcut's messages as its sources hold them: every string of
// tolvcut/messages.cpp and series/announcement.cpp, the escaped Shift_JIS
// bytes decoded, a placeholder (%s, %d) filled in, a line each.
function tolvcutMessages() {
    const shiftJis = new TextDecoder('shift_jis');
    const lines = [];
    for (const file of ['tolvcut/messages.cpp', 'series/announcement.cpp']) {
        const source = fs.readFileSync(path.join(support.top, file), 'utf8').replace(/^\s*(\/\/|#include).*$/gm, '');
        for (const statement of source.match(/(?:"(?:[^"\\\n]|\\.)*"\s*)+/g)) {
            const bytes = [];
            for (const literal of statement.match(/"(?:[^"\\\n]|\\.)*"/g)) {
                const body = literal.slice(1, -1);
                for (let at = 0; at < body.length; ++at) {
                    if (body[at] !== '\\') {
                        bytes.push(body.charCodeAt(at));
                    } else if (body[at + 1] === 'x') {
                        bytes.push(parseInt(body.slice(at + 2, at + 4), 16));
                        at += 3;
                    } else {
                        bytes.push(body[at + 1] === 'n' ? 0x0a : body.charCodeAt(at + 1));
                        at += 1;
                    }
                }
            }
            const text = shiftJis.decode(Uint8Array.from(bytes)).replace(/%s/g, 'MUS100').replace(/%d/g, '3');
            lines.push(...text.split('\n').filter((line) => line !== ''));
        }
    }
    return lines;
}

// The messages of doc/tolvcut.md's table, their placeholders filled in.
function documentedMessages() {
    const manual = fs.readFileSync(path.join(support.top, 'doc', 'tolvcut.md'), 'utf8');
    const table = manual.slice(manual.indexOf('| stream | message | meaning |')).split('\n\n')[0];
    return table.split('\n').slice(2).map((row) => row.match(/`([^`]+)`/)[1]
        .replace(/^(トルヴァニクII : )\.\.\.$/, '$1ゲームディスクAを認識しました. ').replace(/\bNAME\b/g, 'MUS100').replace(/\bIMAGE\b/g, 'sample.d88')
        .replace(/\bFOLDER\b/g, 'sample').replace(/\bREASON\b/g, 'File exists'));
}

test('every message tolvcut prints has an English meaning, as the manual\'s table has it', () => {
    const { LogTexts, logLineMeaning } = load('logtexts.js');
    const printed = tolvcutMessages();
    const documented = documentedMessages();
    assert.ok(printed.length >= 25, `messages read from the sources: ${printed.length}`);
    assert.ok(documented.length >= 20, `messages read from doc/tolvcut.md: ${documented.length}`);
    for (const line of [...printed, ...documented]) {
        assert.notEqual(logLineMeaning(line), null, line);
    }
    // Every meaning the page has is one of a message the manual lists.
    for (const [pattern] of LogTexts) {
        assert.ok(documented.some((line) => pattern.test(line)), `${pattern} in doc/tolvcut.md`);
    }
    assert.equal(logLineMeaning('トルヴァニクII : ゲームディスクBを認識しました. '), 'title 2, game disk B recognised');
    assert.equal(logLineMeaning('警告: MUS100 は 4096 バイト中 2048 バイトしか読めませんでした.'),
        'warning: only 2048 of the 4096 bytes of MUS100 could be read (a damaged track); the file holds the whole sectors that could be read');
    assert.equal(logLineMeaning('エラー: DRIVER を書き込めません: 一時ファイルの名前が空いていません'),
        'error: DRIVER cannot be written: every name for its temporary file is taken');
    assert.equal(logLineMeaning('something else'), null);
});
