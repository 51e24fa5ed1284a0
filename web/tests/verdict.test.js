// What the page says first of an image, from reports built here: whether it
// is a D88 image, whether the dump is whole, whether its files can be
// trusted, its disks in few words, and the report.txt of its zip.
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
const { Texts, imageVerdict, recognisedSentence, reportText } = page;
const en = Texts.en;

// A disk of the report: recognised as `title` and `letter` (or not, with
// letter null), planning `files`, `present` of its `size` bytes in the file.
function disk(index, title, letter, { files = [], size = 1000, present = size, verdict } = {}) {
    return {
        index, sizeField: size, bytesPresent: present,
        tolvcut: {
            recognised: letter !== null, title: letter === null ? null : title, disk: letter, files,
            verdict: verdict || (letter === null ? 'no-label-sector' : 'recognised'),
        },
    };
}

const plan = (name, bytes, expected, damage = []) => ({ name, bytes, expected, damage });
const cutFiles = (...sizes) => ({ status: 0, log: [], files: sizes.map(([name, bytes]) => ({ name, bytes: new Uint8Array(bytes) })) });
const result = (cut, report, extra = {}) => ({
    name: 'image.d88', cut, inspection: report === null ? null : { report }, cancelled: false, error: null, ...extra,
});
// tolvcut's warning, in the Shift_JIS bytes it writes: "警告: NAME には読み取りに
// 失敗したセクタ N 個のデータが含まれます. d88info IMAGE で確かめてください.\n".
function failedReadsWarning(name, records, image) {
    const sjis = (hex) => hex.match(/../g).map((byte) => parseInt(byte, 16));
    const ascii = (text) => [...new TextEncoder().encode(text)];
    return Uint8Array.from([
        ...sjis('8c788d90'), ...ascii(`: ${name} `),
        ...sjis('82c982cd93c782dd8ee682e882c98eb8947382b582bd835a834e835e'), ...ascii(` ${records} `),
        ...sjis('8cc282cc8366815b835e82aa8adc82dc82ea82dc82b7'), ...ascii(`. d88info ${image} `),
        ...sjis('82c58a6d82a982df82c482ad82be82b382a2'), ...ascii('.\n'),
    ]);
}
const problem = (code, diskIndex) => ({ code, severity: 'error', disk: diskIndex, slot: null, record: null });

test('the verdict and the first sentences of an image', () => {
    const driver = plan('DRIVER', 1536, 1536);
    const cases = [
        ['an empty file', result(cutFiles(), { size: 0, disks: [], warnings: [], looksLikeD88: false }),
            'not-d88', ['This is not a D88 image: the file is empty.']],
        ['a picture renamed .d88', result(cutFiles(), {
            size: 6000, disks: [disk(0, null, null, { size: 2082167296, present: 6000 })], looksLikeD88: false,
            warnings: [problem('disk-past-end', 0), { ...problem('track-offset-outside-disk', 0), slot: 3 }],
        }), 'not-d88', ['This is not a D88 image.']],
        // A first disk whose size the file's end cuts short: a dump, not
        // some other file, by d88info's rule.
        ['a dump cut inside its first disk', result(cutFiles(), {
            size: 1200, disks: [disk(0, null, null, { size: 18096, present: 1200 })], looksLikeD88: true,
            warnings: [problem('disk-past-end', 0)],
        }), 'truncated', ['The file ends inside disk 0: the dump is incomplete, dump it again.', 'No files cut.']],
        // The page follows d88info's looksLikeD88 and no rule of its own.
        ['a file d88info takes for no D88 image, its first disk past the end', result(cutFiles(), {
            size: 1200, disks: [disk(0, null, null, { size: 18096, present: 1200 })], looksLikeD88: false,
            warnings: [problem('disk-past-end', 0)],
        }), 'not-d88', ['This is not a D88 image.']],
        ['a track table entry inside the first header, beside good tracks', result(cutFiles(), {
            size: 1000, looksLikeD88: true, warnings: [{ ...problem('track-offset-outside-disk', 0), slot: 5 }],
            disks: [disk(0, null, null)],
        }), 'no-files', ['No files cut.']],
        ['a dump that ends inside a recognised disk', result(cutFiles(['DRIVER', 1536], ['MUS100', 100]), {
            size: 5000, looksLikeD88: true, warnings: [problem('disk-past-end', 1)],
            disks: [disk(0, 1, 'A', { files: [driver] }), disk(1, 2, 'A', { files: [plan('MUS100', 100, 4096)], present: 10 })],
        }), 'truncated', ['The file ends inside disk 1 (title 2, disk A): the dump is incomplete, dump it again.',
            '2 files cut. 1 file is incomplete.']],
        ['a damaged header tolvcut still cuts from', result(cutFiles(['DRIVER', 1536]), {
            size: 1000, looksLikeD88: true, warnings: [problem('media-unknown', 0)], disks: [disk(0, 1, 'A', { files: [driver] })],
        }), 'complete', ['The header of disk 0 is damaged; tolvcut still cuts from it.', 'The one file cut is complete.']],
        ['a damaged file', result(cutFiles(['DRIVER', 1536], ['MUS100', 4096]), {
            size: 1000, looksLikeD88: true, warnings: [],
            disks: [disk(0, 1, 'A', { files: [driver, plan('MUS100', 4096, 4096, [{ slot: 2, r: 3, record: 2, code: 'sector-status' }])] })],
        }), 'damaged', ['2 files cut. 1 file may hold damaged bytes.']],
        ['a file not on its disk', result(cutFiles(['DRIVER', 1536]), {
            size: 1000, looksLikeD88: true, warnings: [], disks: [disk(0, 1, 'A', { files: [driver, plan('MUS100', 0, 4096)] })],
        }), 'incomplete', ['1 file cut. 1 file is incomplete.']],
        ['every file whole', result(cutFiles(['DRIVER', 1536], ['MUS100', 4096]), {
            size: 1000, looksLikeD88: true, warnings: [], disks: [disk(0, 1, 'A', { files: [driver, plan('MUS100', 4096, 4096)] })],
        }), 'complete', ['All 2 files complete.']],
        ['a D88 image with no disk of the series', result(cutFiles(), {
            size: 1000, looksLikeD88: true, warnings: [], disks: [disk(0, null, null)],
        }), 'no-files', ['No files cut.']],
        ['the inspection cancelled', result(cutFiles(['DRIVER', 1536]), null, { cancelled: true }),
            'unchecked', ['1 file cut.', 'They were not checked: the inspection was cancelled, so whether they are whole is not known.']],
        ['the inspection still to come', result(cutFiles(['DRIVER', 1536]), null), 'pending', ['1 file cut.']],
        ['no inspector', { ...result(cutFiles(['DRIVER', 1536]), null), inspection: { missing: true } },
            'unchecked', ['1 file cut.', 'They were not checked: d88info gave no report, so whether they are whole is not known.']],
    ];
    for (const [what, given, verdict, sentences] of cases) {
        const said = imageVerdict(given, en);
        assert.equal(said.verdict, verdict, what);
        assert.deepEqual([...said.sentences], sentences, what);
        // Japanese says as many sentences, each its own.
        assert.equal(imageVerdict(given, Texts.ja).sentences.length, sentences.length, what);
    }
    const unchecked = imageVerdict(result(cutFiles(['DRIVER', 1536]), null, { cancelled: true }), en);
    assert.deepEqual([...unchecked.files.map((file) => file.state)], ['unchecked']);
    assert.deepEqual([...imageVerdict(result(cutFiles(['DRIVER', 1536]), null), en).files.map((file) => file.state)], [null]);

    // tolvcut's own warning after a file with bytes of failed reads marks
    // that file where d88info gives no states; the other stays as it was.
    const warned = cutFiles(['DRIVER', 1536], ['MUS100', 4096]);
    warned.log = [
        { stream: 'stdout', bytes: new TextEncoder().encode('cutting ... DRIVER\ncutting ... MUS100\n') },
        { stream: 'stderr', bytes: failedReadsWarning('MUS100', 3, 'image.d88') },
    ];
    for (const [what, extra, other] of [['cancelled', { cancelled: true }, 'unchecked'], ['still to come', {}, null]]) {
        const said = imageVerdict(result(warned, null, extra), en);
        assert.deepEqual(JSON.parse(JSON.stringify(said.files.map((file) => [file.name, file.state]))),
            [['DRIVER', other], ['MUS100', 'damaged']], what);
        assert.equal(page.fileStateWords(said.files[1], en), 'may be damaged: 3 records did not read cleanly', what);
    }
});

test('the folder\'s end state: where each file comes from, what it replaced, what a later disk lacks', () => {
    const where = (index, title, letter) => ({ index, title, disk: letter });
    const entry = (name, bytes, origin, { state = 'complete', damage = [], replaced = [], notOn = [] } = {}) =>
        ({ name, disk: origin, bytes, state, damage, replaced, notOn });
    const copy = (origin, bytes, state = 'complete') => ({ ...origin, bytes, state });
    // Title 2's disk A lacks MUS100; `lacking` also MUS102, which no disk holds.
    const titles = (lacking = []) => [disk(0, 1, 'A', { files: [plan('DRIVER', 1536, 1536), plan('MUS100', 4096, 4096)] }),
        disk(1, 2, 'A', { files: [plan('DRIVER', 1536, 1536), plan('MUS100', 0, 4096), plan('MUS101', 4096, 4096), ...lacking] })];
    const one = where(0, 1, 'A');
    const two = where(1, 2, 'A');
    const cases = [
        ['copies replaced across titles', [
            entry('DRIVER', 1536, two, { replaced: [copy(one, 1536)] }), entry('MUS100', 4096, two, { replaced: [copy(one, 4096)] }),
        ], 'complete', ['All 2 files complete.', 'Title 1\'s copies of 2 names were replaced by title 2\'s.'],
        [['DRIVER', 'complete', 1], ['MUS100', 'complete', 1]]],
        ['a damaged copy replaced by a clean one, a file kept from another title', [
            entry('DRIVER', 1536, two, { replaced: [copy(one, 1536, 'damaged')] }), entry('MUS100', 4096, one, { notOn: [two] }),
        ], 'kept', ['All 2 files complete.', 'Title 1\'s copy of DRIVER was replaced by title 2\'s.',
            'Disk 0\'s copy of DRIVER may hold damaged bytes; disk 1\'s replaced it.',
            'MUS100 is title 1\'s: title 2\'s disk A does not hold it.'], [['DRIVER', 'complete', 1], ['MUS100', 'complete', 0]]],
        ['a file kept from another title, a file on no disk', [
            entry('DRIVER', 1536, two, { replaced: [copy(one, 1536)] }), entry('MUS100', 4096, one, { notOn: [two] }),
            entry('MUS101', 4096, two),
        ], 'incomplete', ['3 files cut. 1 file is incomplete.', 'Title 1\'s copy of DRIVER was replaced by title 2\'s.',
            'MUS100 is title 1\'s: title 2\'s disk A does not hold it.'],
        [['DRIVER', 'complete', 1], ['MUS100', 'complete', 0], ['MUS101', 'complete', 1], ['MUS102', 'missing', 1]],
        [plan('MUS102', 0, 4096)]],
        ['a file a later copy of its own title lacks', [entry('MUS100', 4096, one, { notOn: [where(2, 1, 'A')] })],
            'kept', ['The one file cut is complete.', 'MUS100 comes from disk 0: disk 2 (title 1, disk A) does not hold it.'],
            [['MUS100', 'complete', 0]]],
    ];
    for (const [what, folder, verdict, sentences, files, lacking] of cases) {
        const names = folder.map((file) => [file.name, file.bytes]);
        const given = result(cutFiles(...names), { size: 1000, looksLikeD88: true, warnings: [], disks: titles(lacking), folder });
        const said = imageVerdict(given, en);
        assert.equal(said.verdict, verdict, what);
        assert.deepEqual([...said.sentences], sentences, what);
        assert.deepEqual(JSON.parse(JSON.stringify(said.files.map((file) => [file.name, file.state, file.origin.index]))), files, what);
        assert.equal(imageVerdict(given, Texts.ja).sentences.length, sentences.length, what);
        const text = new TextDecoder().decode(reportText(given, said, null, en));
        for (const file of said.files.filter((each) => each.state !== 'missing')) {
            const place = file.origin.index === 0 ? 'title 1, disk A' : 'title 2, disk A';
            assert.ok(text.includes(`complete, from disk ${file.origin.index} (${place})`), `${what}: ${file.name} in\n${text}`);
        }
    }
});

test('the disks recognised, grouped where letters repeat, and the disks tolvcut does not read', () => {
    const cases = [
        ['each letter once', [disk(0, 1, 'A'), disk(1, 1, 'B'), disk(2, 1, 'C'), disk(3, 1, 'U'), disk(4, 2, 'A')],
            '5 of 5 disks recognised: title 1 A, B, C, user disk; title 2 A.',
            'ディスク 5 枚のうち 5 枚を認識: タイトル 1 の A・B・C・ユーザーディスク、タイトル 2 の A。'],
        ['64 copies, A and B in turn, and more than tolvcut reads',
            [...Array.from({ length: 64 }, (_, i) => disk(i, 2, 'AB'[i % 2])),
                ...Array.from({ length: 3 }, (_, i) => disk(64 + i, null, null, { verdict: 'not-read' }))],
            '64 of 67 disks recognised: title 2: 32 × disk A, 32 × disk B. ' +
            'tolvcut reads only the first 64 disks of a file: 3 more disks were not read.',
            'ディスク 67 枚のうち 64 枚を認識: タイトル 2: ディスク A × 32・ディスク B × 32。' +
            'tolvcut はファイルの最初の 64 枚だけを読みます。残りの 3 枚は読んでいません。'],
        ['a letter twice among others once', [disk(0, 1, 'A'), disk(1, 1, 'B'), disk(2, 1, 'B')],
            '3 of 3 disks recognised: title 1: disk A, 2 × disk B.',
            'ディスク 3 枚のうち 3 枚を認識: タイトル 1: ディスク A・ディスク B × 2。'],
        ['none', [disk(0, null, null)], 'No disk of the series recognised.', 'シリーズのディスクは見つかりませんでした。'],
    ];
    for (const [what, disks, english, japanese] of cases) {
        assert.equal(recognisedSentence({ disks }, en), english, what);
        assert.equal(recognisedSentence({ disks }, Texts.ja), japanese, what);
    }
});

test('report.txt: the outcome, every file with its state and its damage, d88info\'s text', () => {
    // DRIVER's one damaged record has two faults: it is one record.
    const given = result(cutFiles(['DRIVER', 1536], ['MUS100', 1024]), {
        size: 1000, looksLikeD88: true, warnings: [],
        disks: [disk(0, 1, 'A', {
            files: [plan('DRIVER', 1536, 1536, [{ slot: 0, r: 3, record: 2, offset: 1232, code: 'sector-status' },
                { slot: 0, r: 3, record: 2, offset: 1232, code: 'size-mismatch' }]),
                plan('MUS100', 1024, 4096), plan('MUS101', 0, 4096)],
        })],
    });
    given.inspection.text = 'image.d88: 1000 bytes, 1 disk\n\nproblems: none\n';
    const said = imageVerdict(given, en);
    const bytes = reportText(given, said, recognisedSentence(given.inspection.report, en), en);
    const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
    assert.equal(text, '\ufeff' + [
        'tolvcut and d88info on image.d88',
        '',
        '2 files cut. 2 files are incomplete, 1 file may hold damaged bytes.',
        '1 of 1 disk recognised: title 1 A.',
        '',
        'Files',
        '  DRIVER          1,536 bytes  may be damaged: 1 record did not read cleanly',
        '                               slot 0 R 3 error status, size differs from N',
        '  MUS100          1,024 bytes  short: 1,024 of 4,096 bytes',
        '  MUS101              0 bytes  not on the disk',
        '',
        'What is in the image (d88info)',
        '',
        'image.d88: 1000 bytes, 1 disk',
        '',
        'problems: none',
        '',
    ].join('\r\n'));
});

test('report.txt: a disk name of Shift_JIS bytes decoded beside its escapes, as on the card', () => {
    const given = result(cutFiles(['DRIVER', 1536]), { size: 1000, looksLikeD88: true, warnings: [], disks: [disk(0, 1, 'A')] });
    const lines = (names) => names.map((name) => `  name           "${name}"`);
    const cases = [
        // escaped as d88info writes it, what report.txt says
        ['\\x83g\\x83\\x8B\\x83\\x94\\x83@', ' (トルヴァ)'],
        ['SAMPLE', ''],                       // ASCII alone: as it is
        ['\\x01\\x02', ''],                   // nothing printable: as it is
        ['A\\x22B', ' (A"B)'],                // an escaped quote is a character of the name
    ];
    given.inspection.text = lines(cases.map(([name]) => name)).join('\n') + '\n';
    const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(reportText(given, imageVerdict(given, en), null, en));
    const said = text.split('\r\n').filter((line) => line.startsWith('  name '));
    assert.deepEqual(said, lines(cases.map(([name]) => name)).map((line, i) => line + cases[i][1]));
});
