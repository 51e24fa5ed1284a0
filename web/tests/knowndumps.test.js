// report.txt's lines on known-good dumps, from results built here: the
// image's hashes and each file's, and what d88info's --match JSON says of the
// whole file and each disk, in both languages.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const support = require('./support.js');

const page = vm.createContext({ TextEncoder, TextDecoder });
for (const file of ['texts.js', 'damage.js', 'verdict.js', 'reporttext.js']) {
    vm.runInContext(fs.readFileSync(path.join(support.top, 'web', file), 'utf8'), page);
}
const { Texts, imageVerdict, reportText } = page;

const hashes = (digit) => ({ crc32: digit.repeat(8), md5: digit.repeat(32), sha1: digit.repeat(40) });
const entry = (match, name) => ({ match, list: `../lists/1/verified.dat`, entry: name, description: `The ${name}`, rom: `${name}.d88` });

// One image of one disk with one file, its hashes in, checked against `matches`.
function checked(matches) {
    const disk = {
        index: 0, sizeField: 1000, bytesPresent: 1000,
        tolvcut: { recognised: true, title: 1, disk: 'A', files: [{ name: 'DRIVER', bytes: 4, expected: 4, damage: [] }], verdict: 'recognised' },
    };
    return {
        name: 'image.d88', file: { size: 1000 }, cancelled: false, error: null,
        cut: { status: 0, log: [], files: [{ name: 'DRIVER', bytes: new Uint8Array(4) }], hashes: { image: hashes('a'), files: [hashes('b')] } },
        inspection: { report: { size: 1000, looksLikeD88: true, warnings: [], disks: [disk] } },
        matches,
    };
}

function lines(result, language) {
    const t = Texts[language];
    return new TextDecoder('utf-8').decode(reportText(result, imageVerdict(result, t), null, t)).split('\r\n');
}

test('report.txt: the hashes of the image and of each file, and the lists\' matches', () => {
    const found = { report: { matches: [entry('same', 'whole'), entry('differs', 'other')], disks: [{ index: 0, matches: [] }] } };
    const cases = [
        ['lists matched', 'en', found, [
            '',
            'Known dumps (the lists given)',
            '  the whole file: the same as whole (“The whole”) in verified.dat, whole.d88',
            '  the whole file: differs from other (“The other”) in verified.dat, other.d88: of the same size and name but another hash, another dump or a damaged one',
            '  disk 0: nothing matches',
        ]],
        ['lists matched, in Japanese', 'ja', found, [
            '',
            '既知のダンプ (渡された目録)',
            '  ファイル全体: verified.dat の whole (「The whole」) の whole.d88 と一致',
            '  ファイル全体: verified.dat の other (「The other」) の other.d88 と異なります: サイズと名前は同じでもハッシュが違い、別のダンプか損傷したダンプです',
            '  ディスク 0: 一致するものはありません',
        ]],
        ['a list d88info could not read', 'en', { error: 'notes.xml:1: not a list' }, [
            '',
            'Known dumps (the lists given)',
            '  The lists could not be read: notes.xml:1: not a list',
        ]],
        ['no list given', 'en', undefined, []],
    ];
    for (const [what, language, matches, wanted] of cases) {
        const said = lines(checked(matches), language);
        const t = Texts[language];
        assert.ok(said.includes(t.imageHashes('image.d88', 1000, t.hashes('a'.repeat(8), 'a'.repeat(40)))), `${what}: the image's hashes`);
        const driver = said.findIndex((line) => line.startsWith('  DRIVER '));
        assert.equal(said[driver + 1].trim(), `CRC-32 ${'b'.repeat(8)}  SHA-1 ${'b'.repeat(40)}`, `${what}: DRIVER's hashes`);
        assert.deepEqual(said.slice(driver + 2, -1), wanted, what);
    }
});

test('report.txt without hashes (the image not hashed yet) has no hash lines', () => {
    const result = checked(undefined);
    delete result.cut.hashes;
    assert.ok(!lines(result, 'en').some((line) => /CRC-32|SHA-1/.test(line)));
});
