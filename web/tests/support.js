// What the web tests share: where the native build and the site are, the
// images they run on, and running a program natively and in WebAssembly the
// same way the page does: the image in ../image/, the working directory work/.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const top = path.resolve(__dirname, '../..');
const nativeBuild = path.resolve(process.env.TOLVCUT_NATIVE_BUILD || path.join(top, 'build-tests/linux'));
const site = path.resolve(process.env.TOLVCUT_SITE || path.join(top, 'build-tests/site'));
const realImagesDir = path.resolve(process.env.TOLVCUT_REAL_IMAGES_DIR || path.join(top, '../shared/real-images'));

// The two builds the tests of the programs and of the page run on, each with
// the files that show it is there and the commands that make it where the
// tests look when its variable is not set.
const Builds = [
    {
        name: 'the WebAssembly build', variable: 'TOLVCUT_SITE', folder: site, files: ['runprogram.js', 'tolvcut.js'],
        make: 'npm ci --prefix web && web/build-site build-tests/site',
    },
    {
        name: 'the native build', variable: 'TOLVCUT_NATIVE_BUILD', folder: nativeBuild, files: ['tolvcut', 'sample.d88'],
        make: 'cmake -S . -B build-tests/linux && cmake --build build-tests/linux',
    },
];

// Stands in for a test file's tests when a build they run on is missing: a
// build its variable names must be there, and its absence fails the run (as
// in ./run-tests); one the tests only look for at its usual place is skipped,
// with what is missing and how to make it. True when the file's tests cannot
// run. The tests of the page's tables need neither build and never call it.
function withoutBuild(what) {
    // What is missing of a build: its folder, or the files the folder lacks.
    const absent = (build) => (!fs.existsSync(build.folder) ? [build.folder]
        : build.files.map((file) => path.join(build.folder, file)).filter((file) => !fs.existsSync(file)));
    const missing = Builds.map((build) => ({ ...build, absent: absent(build) })).filter((build) => build.absent.length > 0);
    if (missing.length === 0) {
        return false;
    }
    const named = missing.filter((build) => process.env[build.variable]);
    if (named.length > 0) {
        const says = named.map((build) => `${build.name} is missing: ${build.variable} is set, and there is no ${build.absent.join(' or ')}`);
        test(what, () => assert.fail(says.join('; ')));
    } else {
        const says = missing.map((build) => `needs ${build.name}: no ${build.absent.map((file) => path.relative(top, file)).join(' or ')}; ` +
            `make it with ${build.make}, or set ${build.variable} to one made elsewhere`);
        test(what, { skip: says.join('; ') }, () => {});
    }
    return true;
}

// The site's runner: the copy of web/runprogram.js the page is built with.
function siteRunProgram(...args) {
    return require(path.join(site, 'runprogram.js')).runProgram(...args);
}

// The programs of both builds; d88info only where the project has it.
function programs() {
    // Each with the options the page runs it with.
    const found = [{ name: 'tolvcut', native: path.join(nativeBuild, 'tolvcut'), wasm: path.join(site, 'tolvcut.js'), variants: [[]] }];
    const isFile = (file) => fs.existsSync(file) && fs.statSync(file).isFile();
    const native = [path.join(nativeBuild, 'd88info', 'd88info'), path.join(nativeBuild, 'd88info')].find(isFile);
    const wasm = path.join(site, 'd88info.js');
    if (native !== undefined && isFile(wasm)) {
        found.push({ name: 'd88info', native, wasm, variants: [['--json'], ['--json', '--sectors']] });
    }
    return found;
}

// Whether the native d88info checks images against lists with hashes it is
// given (--match, --hash-values), as the page has it do.
function matchesLists() {
    const found = programs();
    return found.length > 1 && String(spawnSync(found[1].native, ['--help']).stdout).includes('--hash-values');
}

// d88merge of both builds, where the project has it (it is built with d88info).
function merger() {
    const isFile = (file) => fs.existsSync(file) && fs.statSync(file).isFile();
    const native = [path.join(nativeBuild, 'd88merge', 'd88merge'), path.join(nativeBuild, 'd88merge')].find(isFile);
    const wasm = path.join(site, 'd88merge.js');
    return native !== undefined && isFile(wasm) ? { name: 'd88merge', native, wasm, variants: [[]] } : undefined;
}

function scratchDir() {
    return fs.mkdtempSync(path.join(os.tmpdir(), 'tolvcut-web-'));
}

// The regular files of a folder, by name, as { name, bytes }.
function filesIn(folder) {
    return fs.readdirSync(folder, { withFileTypes: true })
        .filter((entry) => entry.isFile())
        .map((entry) => entry.name)
        .sort()
        .map((name) => ({ name, bytes: new Uint8Array(fs.readFileSync(path.join(folder, name))) }));
}

// A run: { args } the arguments (default: { options } or the program's first
// variant, then the image's path), { image: { name, bytes } }
// written beside the working directory unless null, { folders } made in the
// working directory first.
function nativeRun(program, run) {
    const scratch = scratchDir();
    try {
        const work = path.join(scratch, 'work');
        fs.mkdirSync(path.join(scratch, 'image'));
        fs.mkdirSync(work);
        for (const folder of run.folders || []) {
            fs.mkdirSync(path.join(work, folder));
        }
        if (run.image) {
            fs.writeFileSync(path.join(scratch, 'image', run.image.name), run.image.bytes);
        }
        // Images in folders of their own under image/: [folder, { name, bytes }].
        for (const [folder, image] of run.images || []) {
            fs.mkdirSync(path.join(scratch, 'image', folder));
            fs.writeFileSync(path.join(scratch, 'image', folder, image.name), image.bytes);
        }
        const args = run.args || [...(run.options || program.variants[0]), `../image/${run.image.name}`];
        const result = spawnSync(program.native, args, { cwd: work, maxBuffer: 1 << 30 });
        // The same run once more with both streams in one pipe, standard
        // output line-buffered as on a console: the order the page shows.
        const combined = spawnSync('sh', ['-c', 'exec stdbuf -oL "$0" "$@" 2>&1', program.native, ...args], { cwd: work, maxBuffer: 1 << 30 });
        return {
            status: result.status,
            stdout: new Uint8Array(result.stdout),
            stderr: new Uint8Array(result.stderr),
            combined: new Uint8Array(combined.stdout),
            files: filesIn(work),
        };
    } finally {
        fs.rmSync(scratch, { recursive: true, force: true });
    }
}

async function wasmRun(program, run) {
    const inputs = run.image ? { [`/image/${run.image.name}`]: run.image.bytes } : {};
    for (const [folder, image] of run.images || []) {
        inputs[`/image/${folder}/${image.name}`] = image.bytes;
    }
    const result = await siteRunProgram(require(program.wasm), {
        programName: program.native,
        inputs,
        folders: ['/image', ...(run.folders || []).map((folder) => `/work/${folder}`)],
        cwd: '/work',
        args: run.args || [...(run.options || program.variants[0]), `../image/${run.image.name}`],
    });
    const combined = Buffer.concat(result.log.map((piece) => piece.bytes));
    return { ...result, combined: new Uint8Array(combined) };
}

// The images: the sample the native build writes, and what is made from it.
function sampleImage() {
    return new Uint8Array(fs.readFileSync(path.join(nativeBuild, 'sample.d88')));
}

function realImages() {
    if (!fs.existsSync(realImagesDir)) {
        return [];
    }
    return fs.readdirSync(realImagesDir)
        .filter((name) => /\.d(88|77)$/.test(name))
        .sort()
        .map((name) => ({ name, bytes: new Uint8Array(fs.readFileSync(path.join(realImagesDir, name))) }));
}

// The sample's first disk starts with its 688-byte header; its track 0 comes
// first, a record being a 16-byte header and 256 bytes of data. Record 0 holds
// R 1; the sound driver is R 2 to R 7.
const DiskHeaderBytes = 688;
const RecordBytes = 16 + 256;
const RecordN = 3;
const RecordDeleted = 7;
const RecordStatus = 8;

function patched(bytes, changes) {
    const copy = Uint8Array.from(bytes);
    for (const [record, field, value] of changes) {
        copy[DiskHeaderBytes + record * RecordBytes + field] = value;
    }
    return copy;
}

// Damaged and odd images, each with what it shows.
function damagedImages(sample) {
    return [
        { name: 'truncated-in-header.d88', bytes: sample.slice(0, 500) },
        { name: 'truncated-in-driver.d88', bytes: sample.slice(0, DiskHeaderBytes + 4 * RecordBytes + 100) },
        { name: 'truncated-in-half.d88', bytes: sample.slice(0, sample.length >> 1) },
        { name: 'one-byte-short.d88', bytes: sample.slice(0, sample.length - 1) },
        { name: 'data-crc-error.d88', bytes: patched(sample, [[2, RecordStatus, 0xb0]]) },
        { name: 'deleted-mark.d88', bytes: patched(sample, [[3, RecordDeleted, 0x10], [3, RecordStatus, 0x10]]) },
        { name: 'size-code-changed.d88', bytes: patched(sample, [[4, RecordN, 2]]) },
        { name: 'slot-in-header.d88', bytes: slotInHeader(sample) },
        { name: 'empty.d88', bytes: new Uint8Array(0) },
        { name: 'not-a-disk.txt', bytes: new TextEncoder().encode('This is a text file, not a D88 image.\n'.repeat(40)) },
        { name: 'png.d88', bytes: pngBytes() },
    ];
}

// The sample whose first disk has one more track table entry, slot 100's,
// pointing inside its header (offset 28): a damaged dump, still a D88 image.
function slotInHeader(sample) {
    const copy = Uint8Array.from(sample);
    new DataView(copy.buffer).setUint32(0x20 + 4 * 100, 28, true);
    return copy;
}

// A PNG's first bytes (its signature and an IHDR chunk), then bytes of no
// meaning: a picture renamed .d88, whose bytes d88info reads as a disk
// header that makes no sense.
function pngBytes() {
    const head = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52,
        0, 0, 1, 0, 0, 0, 0, 0xc0, 8, 6, 0, 0, 0, 0x5a, 0x1b, 0x7c, 0x2e];
    const bytes = new Uint8Array(6000);
    bytes.set(head);
    for (let i = head.length; i < bytes.length; ++i) {
        bytes[i] = (i * 151 + (i >> 7)) & 0xff;
    }
    return bytes;
}

// The sample's first disk alone, changed at records that d88info's report
// (reportOf: image -> its --json --sectors document) places in its cut plan:
// a file cut short, a file not on the disk, a file that may be damaged. Each
// with the outcome sentence the page gives.
function firstDiskImages(sample, reportOf) {
    const whole = reportOf({ name: 'sample.d88', bytes: sample });
    const disk = sample.slice(0, whole.disks[1].offset);
    const plan = reportOf({ name: 'disk0.d88', bytes: disk }).disks[0].tolvcut.files;
    const record = (name, index) => plan.find((file) => file.name === name).sectors[index].offset;
    const changed = (changes) => {
        const copy = Uint8Array.from(disk);
        for (const [offset, value] of changes) {
            copy[offset] = value;
        }
        return copy;
    };
    const tellsDamage = plan[0].damage !== undefined;
    return [
        { name: 'short-driver.d88', bytes: changed([[record('DRIVER', 1) + RecordN, 2]]), outcome: /^4 files cut\. 1 file is incomplete\.$/, verdict: 'incomplete' },
        { name: 'missing-track.d88', bytes: changed([[record('MUS102', 0) + 2, 0x77]]), outcome: /^3 files cut\. 1 file is incomplete\.$/, verdict: 'incomplete' },
        {
            name: 'damaged-driver.d88', bytes: changed([[record('DRIVER', 0) + RecordStatus, 0xb0]]),
            clean: disk, dataAt: record('DRIVER', 0) + 16 + 5,
            outcome: tellsDamage ? /^4 files cut\. 1 file may hold damaged bytes\.$/ : /^All 4 files complete\.$/,
            verdict: tellsDamage ? 'damaged' : 'complete',
        },
    ];
}

// The whole sample, both titles, where title 2's disk A does not hold
// MUS100: the first record of its run gets another R, so that tolvcut's
// search does not find it and the folder keeps title 1's copy.
function withoutTitle2Mus100(sample, reportOf) {
    const report = reportOf({ name: 'sample.d88', bytes: sample });
    const disk = report.disks.find((each) => each.tolvcut.title === 2 && each.tolvcut.disk === 'A');
    const offset = disk.tolvcut.files.find((file) => file.name === 'MUS100').sectors[0].offset;
    const bytes = Uint8Array.from(sample);
    bytes[offset + 2] = 0x77;
    return { name: 'title2-without-mus100.d88', bytes, disk: disk.index };
}

// Two dumps of the sample with complementary damage: in each, another
// record of MUS103 (title 2's disk A, the copy the folder keeps) read with a
// data CRC error, its status set and a byte of its data changed, as a bad
// read leaves it. Together they hold every byte; neither gives a clean
// MUS103. reportOf: image -> its --json --sectors document.
function complementaryDumps(sample, reportOf) {
    const report = reportOf({ name: 'sample.d88', bytes: sample });
    const disk = report.disks.find((each) => each.tolvcut.title === 2 && each.tolvcut.disk === 'A');
    const sectors = disk.tolvcut.files.find((file) => file.name === 'MUS103').sectors;
    const damagedAt = (index) => {
        const bytes = Uint8Array.from(sample);
        const offset = sectors[index].offset;
        bytes[offset + RecordStatus] = 0xb0;
        bytes[offset + 16 + 5] ^= 0xff;
        return { bytes, sector: sectors[index] };
    };
    const [a, b] = [damagedAt(5), damagedAt(9)];
    return [
        { name: 'first.d88', bytes: a.bytes, damaged: a.sector },
        { name: 'second.d88', bytes: b.bytes, damaged: b.sector },
    ];
}

function multiDiskImage(sample) {
    const parts = [sample, ...realImages().map((image) => image.bytes), sample];
    return { name: 'multi.d88', bytes: new Uint8Array(Buffer.concat(parts)) };
}

module.exports = {
    top, nativeBuild, site, withoutBuild, programs, merger, matchesLists, scratchDir, filesIn, nativeRun, wasmRun,
    sampleImage, realImages, damagedImages, firstDiskImages, withoutTitle2Mus100, complementaryDumps, multiDiskImage,
};
