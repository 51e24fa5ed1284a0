// The next step of an incomplete dump names the game disks the file lacks,
// by d88info's `absent`: the files the folder does not hold, and those it
// holds another title's copy of, in both languages. Over documents of
// d88info made here from the sample's disks, where a native d88info is at
// hand, and over a document written out.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { spawnSync } = require('node:child_process');
const support = require('./support.js');

const page = vm.createContext({});
for (const file of ['texts.js', 'nextstep.js']) {
    vm.runInContext(fs.readFileSync(path.join(support.top, 'web', file), 'utf8'), page);
}
const { Texts, absentSentences } = page;

const disk = (index, title, letter) => ({ index, title, disk: letter });
const names = (first, last, pattern) => Array.from({ length: last - first + 1 }, (_, i) => pattern(first + i));
const mus = (n) => `MUS${n}`;

test('the next step names the game disks the file lacks, and the other title\'s copies of their names', () => {
    const title2DiskB = names(200, 210, mus);
    const cases = [
        ['title 1 whole and title 2\'s disk A',
            [{ title: 2, disk: 'B', files: title2DiskB.map((name, i) => ({ name, from: i < 2 ? disk(1, 1, 'B') : null })) }],
            ['Title 2\'s disk B is not in this file: MUS202 to MUS210 are missing, and MUS200 and MUS201 are title 1\'s.'],
            ['タイトル 2 のディスク B はこのファイルにありません: MUS202 から MUS210 がありません。MUS200、MUS201 はタイトル 1 のものです。']],
        ['title 2\'s disk A alone',
            [{ title: 2, disk: 'B', files: title2DiskB.map((name) => ({ name, from: null })) }],
            ['Title 2\'s disk B is not in this file: MUS200 to MUS210 are missing.'],
            ['タイトル 2 のディスク B はこのファイルにありません: MUS200 から MUS210 がありません。']],
        ['title 1\'s disk A, every name held from title 2',
            [{ title: 1, disk: 'A', files: ['DRIVER', 'MUS100', 'MUS101', 'MUS102'].map((name) => ({ name, from: disk(0, 2, 'A') })) }],
            ['Title 1\'s disk A is not in this file: DRIVER to MUS102 are title 2\'s.'],
            ['タイトル 1 のディスク A はこのファイルにありません: DRIVER から MUS102 はタイトル 2 のものです。']],
        ['one name missing, one held', [{ title: 1, disk: 'B', files: [{ name: 'MUS200', from: disk(3, 2, 'B') }, { name: 'MUS201', from: null }] }],
            ['Title 1\'s disk B is not in this file: MUS201 is missing, and MUS200 is title 2\'s.'],
            ['タイトル 1 のディスク B はこのファイルにありません: MUS201 がありません。MUS200 はタイトル 2 のものです。']],
        ['nothing lacking', [], [], []],
    ];
    for (const [what, absent, en, ja] of cases) {
        assert.deepEqual([...absentSentences({ absent }, Texts.en)], en, what);
        assert.deepEqual([...absentSentences({ absent }, Texts.ja)], ja, what);
    }
    // An earlier d88info, or no report: nothing to say.
    assert.deepEqual([...absentSentences({}, Texts.en)], []);
    assert.deepEqual([...absentSentences(null, Texts.en)], []);
});

const nativeD88info = [path.join(support.nativeBuild, 'd88info', 'd88info'), path.join(support.nativeBuild, 'd88info')]
    .find((file) => fs.existsSync(file) && fs.statSync(file).isFile());

test('a dump of the sample that ends early in title 2\'s disk B names that disk, by d88info\'s own document', { skip: nativeD88info === undefined && `no d88info in ${support.nativeBuild}` }, () => {
    const verdicts = vm.createContext({ TextEncoder, TextDecoder });
    for (const file of ['texts.js', 'damage.js', 'verdict.js']) {
        vm.runInContext(fs.readFileSync(path.join(support.top, 'web', file), 'utf8'), verdicts);
    }
    const sample = support.sampleImage();
    const reportOf = (bytes) => {
        const scratch = support.scratchDir();
        try {
            const image = path.join(scratch, 'cut.d88');
            fs.writeFileSync(image, bytes);
            return JSON.parse(spawnSync(nativeD88info, ['--json', image], { maxBuffer: 1 << 28 }).stdout);
        } finally {
            fs.rmSync(scratch, { recursive: true, force: true });
        }
    };
    const whole = reportOf(sample);
    const diskB = whole.disks.find((each) => each.tolvcut.title === 2 && each.tolvcut.disk === 'B');
    // Title 1's disks A and B (and C and U), title 2's disk A, and the first
    // bytes of title 2's disk B, its header and no track.
    const report = reportOf(sample.slice(0, diskB.offset + 700));
    const cut = { status: 0, log: [], files: report.folder.map((file) => ({ name: file.name, bytes: new Uint8Array(file.bytes) })) };
    const said = verdicts.imageVerdict({ name: 'cut.d88', cut, inspection: { report }, cancelled: false, error: null }, Texts.en);
    assert.equal(said.verdict, 'truncated');
    assert.deepEqual([...absentSentences(report, Texts.en)],
        ['Title 2\'s disk B is not in this file: MUS202 to MUS210 are missing, and MUS200 and MUS201 are title 1\'s.']);
    assert.deepEqual([...absentSentences(report, Texts.ja)],
        ['タイトル 2 のディスク B はこのファイルにありません: MUS202 から MUS210 がありません。MUS200、MUS201 はタイトル 1 のものです。']);
});
