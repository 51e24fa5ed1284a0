// The page's damage against d88info's own text, over the images of the
// shared cases: for each file the folder keeps, the page counts the damaged
// records d88info's text counts and names each by slot and R with the kind
// of its fault, in d88info's words; a file whose records carry only marks
// (a deleted-data mark) is clean.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { spawnSync } = require('node:child_process');
const support = require('./support.js');

const page = vm.createContext({ TextEncoder, TextDecoder });
for (const file of ['texts.js', 'damage.js', 'verdict.js', 'reporttext.js']) {
    vm.runInContext(fs.readFileSync(path.join(support.top, 'web', file), 'utf8'), page);
}
const { Texts, imageVerdict, damagedRecordCount, damageSummary } = page;

const casesDir = path.resolve(support.top, '../shared/cases');
const nativeBuild = path.resolve(process.env.TOLVCUT_NATIVE_BUILD || path.join(support.top, 'build-tests/linux'));
const d88info = [path.join(nativeBuild, 'd88info', 'd88info'), path.join(nativeBuild, 'd88info')]
    .find((file) => fs.existsSync(file) && fs.statSync(file).isFile());
const cases = fs.existsSync(casesDir) ? fs.readdirSync(casesDir).filter((name) => /\.d88$/i.test(name)).sort() : [];
const skip = cases.length === 0 ? `no images in ${casesDir}` : d88info === undefined ? `no d88info in ${nativeBuild}` : false;

function run(args, image) {
    const ran = spawnSync(d88info, [...args, image], { maxBuffer: 1 << 28, encoding: 'latin1' });
    assert.ok([0, 2].includes(ran.status), `d88info ${args.join(' ')} ${image}: exit ${ran.status}`);
    return ran.stdout;
}

// The folder's files as d88info's text lists them: name -> { count, summary }
// ("5 damaged records: slot 23 R 1 ID CRC error; ...", "" for none).
function textFolder(text) {
    const files = new Map();
    const FolderLine = /^ {2}(\S+) +\d+ of +\d+ bytes +(complete|damaged|short) +from disk .*$/gm;
    for (const [line, name] of text.matchAll(FolderLine)) {
        const at = line.search(/\d+ damaged records?: /);
        const summary = at < 0 ? '' : line.slice(at).replace(/; \d+ marked records?: .*$/, '');
        files.set(name, { count: at < 0 ? 0 : Number(/^\d+/.exec(summary)[0]), summary });
    }
    return files;
}

test('the page counts and names damaged records as d88info\'s text does', { skip }, async (t) => {
    for (const name of cases) {
        await t.test(name, () => {
            const image = path.join(casesDir, name);
            const report = JSON.parse(run(['--json', '--sectors'], image));
            const expected = textFolder(run([], image));
            // The files tolvcut leaves, as the folder's end state says.
            const cut = { status: 0, log: [], files: (report.folder || []).map((file) => ({ name: file.name, bytes: new Uint8Array(file.bytes) })) };
            const said = imageVerdict({ name, cut, inspection: { report }, cancelled: false, error: null }, Texts.en);
            const written = said.files.filter((file) => file.state !== 'missing');
            assert.deepEqual(Array.from(written, (file) => file.name).sort(), [...expected.keys()].sort());
            for (const file of written) {
                const { count, summary } = expected.get(file.name);
                assert.equal(damagedRecordCount(file.damage), count, `${file.name}: damaged records`);
                assert.equal(damageSummary(file.damage, report, Texts.en), summary, `${file.name}: the records by slot and R`);
                if (file.state === 'damaged') {
                    assert.equal(page.fileStateWords(file, Texts.en), `may be damaged: ${count} ${count === 1 ? 'record' : 'records'} did not read cleanly`);
                }
                // Japanese names as many records, by the same R.
                const ja = damageSummary(file.damage, report, Texts.ja);
                assert.deepEqual([...ja.matchAll(/R (\d+)/g)].map((m) => m[1]), [...summary.matchAll(/R (\d+)/g)].map((m) => m[1]), file.name);
            }
        });
    }
});

test('a record\'s faults in d88info\'s words, a record with two of them one record', () => {
    // A report listing the records of one track, by the file offsets the entries name.
    const sector = (offset, status, n, size) => ({ offset, status, n, size, r: offset });
    const report = { disks: [{ tracks: [{ slot: 5, sectors: [
        sector(100, 0xa0, 1, 256), sector(200, 0xb0, 1, 128), sector(300, 0x42, 9, 256), sector(400, 0xf0, 2, 1024),
    ] }] }] };
    const entry = (offset, code) => ({ slot: 5, r: offset, record: offset / 100 - 1, offset, code });
    const cases = [
        ['an ID CRC error', [entry(100, 'sector-status')], '1 damaged record: slot 5 R 100 ID CRC error'],
        ['a data CRC error and a size the size code does not say, in one record',
            [entry(200, 'sector-status'), entry(200, 'size-mismatch')], '1 damaged record: slot 5 R 200 data CRC error, data size 128 for 256'],
        ['a status without a name and a size code above the largest',
            [entry(300, 'sector-status'), entry(300, 'size-mismatch')], '1 damaged record: slot 5 R 300 status 0x42, data size 256 for size code 9'],
        ['two records', [entry(100, 'sector-status'), entry(400, 'sector-status')],
            '2 damaged records: slot 5 R 100 ID CRC error; slot 5 R 400 no data mark'],
        ['a record the report does not list', [entry(900, 'sector-status')], '1 damaged record: slot 5 R 900 error status'],
        ['none', [], ''],
    ];
    for (const [what, damage, words] of cases) {
        assert.equal(damageSummary(damage, report, Texts.en), words, what);
        assert.equal(damagedRecordCount(damage), new Set(damage.map((each) => each.offset)).size, what);
    }
});

test('a record\'s faults in d88info\'s own words, listed or not, said in the page\'s language', () => {
    // No listing at all (no --sectors): the entries' `what` is all there is.
    const report = { disks: [{ tracks: [{ slot: 5, sectors: null }] }] };
    const entry = (offset, code, what) => ({ slot: 5, r: offset, record: offset / 100 - 1, offset, code, what });
    const cases = [
        ['an ID CRC error', [entry(100, 'sector-status', 'ID CRC error')],
            '1 damaged record: slot 5 R 100 ID CRC error', '損傷レコード 1 個: スロット 5 R 100 ID CRC エラー'],
        ['a data CRC error and a size the size code does not say, in one record',
            [entry(200, 'sector-status', 'data CRC error'), entry(200, 'size-mismatch', 'data size 128 for 256')],
            '1 damaged record: slot 5 R 200 data CRC error, data size 128 for 256',
            '損傷レコード 1 個: スロット 5 R 200 データ CRC エラー、データサイズ 128 (256 のはず)'],
        ['a status without a name and a size code above the largest',
            [entry(300, 'sector-status', 'status 0x42'), entry(300, 'size-mismatch', 'data size 256 for size code 9')],
            '1 damaged record: slot 5 R 300 status 0x42, data size 256 for size code 9',
            '損傷レコード 1 個: スロット 5 R 300 ステータス 0x42、データサイズ 256 (サイズコード 9)'],
        ['words the page does not know, kept as d88info gives them', [entry(400, 'sector-status', 'a fault to come')],
            '1 damaged record: slot 5 R 400 a fault to come', '損傷レコード 1 個: スロット 5 R 400 a fault to come'],
    ];
    for (const [what, damage, en, ja] of cases) {
        assert.equal(damageSummary(damage, report, Texts.en), en, what);
        assert.equal(damageSummary(damage, report, Texts.ja), ja, what);
    }
});
