// The programs compiled to WebAssembly, run as the page runs them, against
// the native builds: exit status, standard output, standard error, the
// order of the two as a console shows them, and every file, byte for byte.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const support = require('./support.js');

// Without the builds the file's one test says what to make (the module ends
// here, as a CommonJS module may).
if (support.withoutBuild('the programs in WebAssembly against the native ones')) {
    return;
}

const sample = support.sampleImage();

function sameRun(wasm, native) {
    assert.equal(wasm.status, native.status, 'exit status');
    assert.deepEqual(Buffer.from(wasm.stdout), Buffer.from(native.stdout), 'standard output');
    assert.deepEqual(Buffer.from(wasm.stderr), Buffer.from(native.stderr), 'standard error');
    assert.deepEqual(Buffer.from(wasm.combined), Buffer.from(native.combined), 'both streams in order');
    assert.deepEqual(wasm.files.map((file) => file.name), native.files.map((file) => file.name), 'file names');
    wasm.files.forEach((file, i) => {
        assert.deepEqual(Buffer.from(file.bytes), Buffer.from(native.files[i].bytes), file.name);
    });
}

const images = [
    { name: 'sample.d88', bytes: sample },
    support.multiDiskImage(sample),
    ...support.realImages(),
    ...support.damagedImages(sample),
];

for (const program of support.programs()) {
    for (const options of program.variants) {
        test(`${[program.name, ...options].join(' ')}: WebAssembly and native agree on every image`, async (t) => {
            for (const image of images) {
                await t.test(image.name, async () => {
                    const run = { image, options };
                    sameRun(await support.wasmRun(program, run), support.nativeRun(program, run));
                });
            }
        });
    }
}

test('tolvcut: WebAssembly and native agree on the failures', async (t) => {
    const program = support.programs()[0];
    const cases = [
        { what: 'no argument', args: [] },
        { what: 'two arguments', args: ['a.d88', 'b.d88'] },
        { what: 'missing image', args: ['../image/missing.d88'] },
        { what: 'image is a folder', args: ['../image'] },
        { what: 'an output file cannot be written', image: { name: 'sample.d88', bytes: sample }, folders: ['MUS101'] },
    ];
    for (const run of cases) {
        await t.test(run.what, async () => {
            sameRun(await support.wasmRun(program, run), support.nativeRun(program, run));
        });
    }
});

test('d88info --compare: WebAssembly and native agree', { skip: support.programs().length < 2 && 'no d88info' }, async (t) => {
    const program = support.programs()[1];
    const damaged = support.damagedImages(sample);
    const pairs = [
        ['the same', sample, sample],
        ['a data CRC error', sample, damaged.find((image) => image.name === 'data-crc-error.d88').bytes],
        ['one cut in half', damaged.find((image) => image.name === 'truncated-in-half.d88').bytes, sample],
        ['an empty one', sample, new Uint8Array(0)],
        ['8 bytes appended to one', sample, Uint8Array.from([...sample, 0x67, 0x61, 0x72, 0x62, 0x61, 0x67, 0x65, 0x21])],
    ];
    for (const [what, a, b] of pairs) {
        await t.test(what, async () => {
            const run = {
                images: [['a', { name: 'image.d88', bytes: a }], ['b', { name: 'image.d88', bytes: b }]],
                args: ['--json', '--compare', '../image/a/image.d88', '../image/b/image.d88'],
            };
            sameRun(await support.wasmRun(program, run), support.nativeRun(program, run));
        });
    }
});

test('d88merge: WebAssembly and native agree', { skip: support.merger() === undefined && 'no d88merge' }, async (t) => {
    const program = support.merger();
    const reportOf = (image) => JSON.parse(Buffer.from(support.nativeRun(support.programs()[1],
        { image, options: ['--json', '--sectors'] }).stdout).toString());
    const [a, b] = support.complementaryDumps(sample, reportOf);
    const damaged = support.damagedImages(sample);
    const named = (name) => damaged.find((image) => image.name === name).bytes;
    // Each pair as the page gives it: the dumps in folders of their own, the
    // merged image named in one argument with its option.
    const pairs = [
        ['complementary damage', a.bytes, b.bytes, []],
        ['the report as JSON', a.bytes, b.bytes, ['--json']],
        ['a record damaged in both', named('data-crc-error.d88'), named('data-crc-error.d88'), []],
        ['one cut in half', sample, named('truncated-in-half.d88'), []],
        ['one no D88 image', sample, named('not-a-disk.txt'), []],
    ];
    for (const [what, first, second, options] of pairs) {
        await t.test(what, async () => {
            const run = {
                images: [['A', { name: 'first.d88', bytes: first }], ['B', { name: 'second.d88', bytes: second }]],
                args: [...options, '--output=first-merged.d88', '../image/A/first.d88', '../image/B/second.d88'],
            };
            sameRun(await support.wasmRun(program, run), withoutMergedSha1(support.nativeRun(program, run)));
        });
    }
});

// The native d88merge's report with the merged image's SHA-1 as a build
// without a hashing library (the WebAssembly one) gives it: its text line
// left out, its JSON null.
function withoutMergedSha1(run) {
    const strip = (bytes) => new Uint8Array(Buffer.from(Buffer.from(bytes).toString('latin1')
        .replace(/merged image: SHA-1 [0-9a-f]{40}\r?\n/, '')
        .replace(/"sha1":"[0-9a-f]{40}"/, '"sha1":null'), 'latin1'));
    return { ...run, stdout: strip(run.stdout), combined: strip(run.combined) };
}

test('tolvcut: the sample is cut as the README says', async () => {
    const run = await support.wasmRun(support.programs()[0], { image: { name: 'sample.d88', bytes: sample } });
    assert.equal(run.status, 0);
    assert.equal(run.files.length, 17);
    assert.equal(run.stderr.length, 0);
    assert.match(new TextDecoder('shift_jis').decode(run.stdout), /^トルヴァニク : ゲームディスクAを認識しました. \ncutting \.\.\. DRIVER\n/);
});

test('tolvcut: a fresh instance for every run', async () => {
    const program = support.programs()[0];
    const first = await support.wasmRun(program, { image: { name: 'sample.d88', bytes: sample } });
    const second = await support.wasmRun(program, { image: { name: 'empty.d88', bytes: new Uint8Array(0) } });
    assert.equal(first.files.length, 17);
    assert.equal(second.files.length, 0);
    assert.equal(second.log.length, 0);
});

// d88info --match in WebAssembly, with the hashes the page supplies (made by
// the site's own hashes.js), against the native d88info hashing for itself.
test('d88info --match: WebAssembly with the page\'s hashes and native agree', { skip: !support.matchesLists() && 'this d88info has no --match' }, async (t) => {
    const program = support.programs()[1];
    const fs = require('node:fs');
    const path = require('node:path');
    const vm = require('node:vm');
    const page = vm.createContext({ setTimeout });
    for (const file of ['hash-wasm.js', 'hashes.js']) {
        vm.runInContext(fs.readFileSync(path.join(support.site, file), 'utf8'), page);
    }
    const crypto = require('node:crypto');
    const sha1 = (bytes) => crypto.createHash('sha1').update(bytes).digest('hex');
    const datafile = (games) => Buffer.from('<?xml version="1.0"?>\n<datafile>\n<header><name>verified</name>' +
        '<description>verified</description><version>1</version><author>test</author></header>\n' +
        games.map(([name, rom, bytes]) => `<game name="${name}"><description>${name}</description>` +
            `<rom name="${rom}" size="${bytes.length}" sha1="${sha1(bytes)}"/></game>\n`).join('') + '</datafile>\n');
    const one = { name: 'sample.d88', bytes: sample };
    const lastDisk = (image, report) => {
        const disk = report.disks[report.disks.length - 1];
        return image.bytes.subarray(disk.offset, disk.offset + disk.bytesPresent);
    };
    // Each list made for the image and its native report; what it says of
    // the whole file and of the last disk (null: the list is refused).
    const cases = [
        ['the whole file listed', one, (image) => datafile([['sample', 'sample.d88', image.bytes]]), [['same'], []]],
        ['its last disk listed', support.multiDiskImage(sample), (image, report) => datafile([['disk', 'disk.d88', lastDisk(image, report)]]), [[], ['same']]],
        ['a rom of its name and size, another hash', one, (image) => datafile([['other', 'sample.d88', new Uint8Array(image.bytes.length)]]), [['differs'], []]],
        ['nothing listed', one, () => datafile([]), [[], []]],
        ['a file that is no list', one, () => Buffer.from('<html><body/></html>\n'), null],
    ];
    for (const [what, image, listFor, wanted] of cases) {
        await t.test(what, async () => {
            const imagePath = `../image/${image.name}`;
            const report = JSON.parse(Buffer.from(support.nativeRun(program, { image, options: ['--json'] }).stdout).toString());
            const list = listFor(image, report);
            const ranges = [{ offset: 0, length: image.bytes.length },
                ...report.disks.map((disk) => ({ offset: disk.offset, length: disk.bytesPresent }))];
            const values = await page.hashValuesDocument([{ name: imagePath, bytes: image.bytes, ranges }]);
            const run = (extra) => ({
                image,
                images: [['lists', { name: 'verified.dat', bytes: list }], ['values', { name: 'hash-values.json', bytes: Buffer.from(values) }]],
                args: ['--json', '--match=../image/lists/verified.dat', ...extra, imagePath],
            });
            const wasm = await support.wasmRun(program, run(['--hash-values=../image/values/hash-values.json']));
            sameRun(wasm, support.nativeRun(program, run([])));
            if (wanted === null) {
                assert.equal(wasm.status, 1);
                return;
            }
            const matched = JSON.parse(Buffer.from(wasm.stdout).toString());
            const kinds = (matches) => matches.map((match) => match.match);
            assert.deepEqual([kinds(matched.matches), kinds(matched.disks[matched.disks.length - 1].matches)], wanted);
        });
    }
});

// d88info --match in the WebAssembly build, which has no hashing library:
// the hashes the page supplies (--hash-values), the list read and matched
// there as natively, and a list that cannot be read refused alike.
test('d88info --match --hash-values: WebAssembly and native agree', { skip: support.programs().length < 2 && 'no d88info' }, async (t) => {
    const crypto = require('node:crypto');
    const zlib = require('node:zlib');
    const program = support.programs()[1];
    const imagePath = '../image/a/image.d88';
    const report = JSON.parse(Buffer.from(support.nativeRun(program,
        { image: { name: 'image.d88', bytes: sample }, options: ['--json'] }).stdout).toString());
    const hashed = (offset, length) => {
        const bytes = sample.subarray(offset, offset + length);
        return {
            offset, length,
            crc32: zlib.crc32(bytes).toString(16).padStart(8, '0'),
            md5: crypto.createHash('md5').update(bytes).digest('hex'),
            sha1: crypto.createHash('sha1').update(bytes).digest('hex'),
        };
    };
    const ranges = [hashed(0, sample.length), ...report.disks.map((disk) => hashed(disk.offset, disk.bytesPresent))];
    const values = JSON.stringify({ hashValues: 1, images: [{ name: imagePath, ranges }] });
    const list = (roms) => '<?xml version="1.0"?>\n<datafile>\n<game name="sample">\n' +
        '<description>The sample</description>\n' + roms + '</game>\n</datafile>\n';
    const lists = [
        ['the sample listed', list(`<rom name="sample.d88" size="${sample.length}" sha1="${ranges[0].sha1}"/>\n`)],
        ['its name with other bytes', list(`<rom name="image.d88" size="${sample.length}" crc="00000000"/>\n`)],
        ['a list cut short', '<?xml version="1.0"?>\n<datafile>\n<game name="g">\n'],
    ];
    for (const [what, text] of lists) {
        for (const json of [[], ['--json']]) {
            await t.test(`${what} ${json.join(' ')}`, async () => {
                const run = {
                    images: [
                        ['lists', { name: 'dumps.xml', bytes: Buffer.from(text) }],
                        ['values', { name: 'values.json', bytes: Buffer.from(values) }],
                        ['a', { name: 'image.d88', bytes: sample }],
                    ],
                    args: [...json, '--match', '../image/lists/dumps.xml', '--hash-values', '../image/values/values.json', imagePath],
                };
                sameRun(await support.wasmRun(program, run), support.nativeRun(program, run));
            });
        }
    }
});
