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
