// The page's hashes (web/hashes.js on hash-wasm) against node's own, and the
// document it gives d88info's --hash-values.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const zlib = require('node:zlib');
const support = require('./support.js');

const hashWasm = path.join(support.top, 'web/node_modules/hash-wasm/dist/index.umd.min.js');

function loadPage() {
    const context = vm.createContext({ setTimeout });
    for (const file of [hashWasm, path.join(support.top, 'web/hashes.js')]) {
        vm.runInContext(fs.readFileSync(file, 'utf8'), context);
    }
    return context;
}

const nodeHashes = (bytes) => ({
    crc32: zlib.crc32(bytes).toString(16).padStart(8, '0'),
    md5: crypto.createHash('md5').update(bytes).digest('hex'),
    sha1: crypto.createHash('sha1').update(bytes).digest('hex'),
});

// Bytes no two pieces of the hashing share, so that a piece hashed twice or
// left out shows.
function counting(length) {
    const bytes = new Uint8Array(length);
    for (let i = 0; i < length; ++i) {
        bytes[i] = (i * 7 + (i >> 11)) & 0xFF;
    }
    return bytes;
}

test('a range\'s CRC-32, MD5 and SHA-1 as node gives them, across the pieces it is hashed in', { skip: !fs.existsSync(hashWasm) && 'npm ci --prefix web first' }, async () => {
    const { hashRange } = loadPage();
    const large = counting(3 * (1 << 20) + 5);
    const cases = [
        ['nothing', new Uint8Array(0), 0, 0],
        ['abc', new TextEncoder().encode('abc'), 0, 3],
        ['a whole file of several pieces', large, 0, large.length],
        ['a disk inside it, across piece boundaries', large, 688, 2 * (1 << 20) + 1],
        ['a range of one byte at the end', large, large.length - 1, 1],
    ];
    for (const [what, bytes, offset, length] of cases) {
        assert.deepEqual({ ...(await hashRange(bytes, offset, length)) }, nodeHashes(bytes.subarray(offset, offset + length)), what);
    }
    assert.deepEqual({ ...(await hashRange(large)) }, nodeHashes(large), 'the whole by default');
});

test('the --hash-values document: each image by the name given, its ranges with their hashes', { skip: !fs.existsSync(hashWasm) && 'npm ci --prefix web first' }, async () => {
    const { hashValuesDocument } = loadPage();
    const bytes = counting(5000);
    const ranges = [{ offset: 0, length: 5000 }, { offset: 0, length: 4000 }, { offset: 4000, length: 999 }];
    const document = JSON.parse(await hashValuesDocument([{ name: '../image/a.d88', bytes, ranges }]));
    assert.deepEqual(document, {
        hashValues: 1,
        images: [{
            name: '../image/a.d88',
            ranges: ranges.map(({ offset, length }) => ({ offset, length, ...nodeHashes(bytes.subarray(offset, offset + length)) })),
        }],
    });
});
