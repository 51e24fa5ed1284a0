// What the comparison says first, over d88info --compare --json documents
// made here: the places the dumps differ in, those d88info counts past the
// most it lists (a disk pair's `unlisted`) among them, in both languages.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const support = require('./support.js');

const page = vm.createContext({});
for (const file of ['texts.js', 'compare.js']) {
    vm.runInContext(fs.readFileSync(path.join(support.top, 'web', file), 'utf8'), page);
}
const { Texts, comparisonOutcome } = page;

// A disk pair with `count` listed differences, and `unlisted` if given.
function pair(index, count, unlisted) {
    const differences = Array.from({ length: count }, (_, i) => ({ slot: i, c: 0, h: 0, r: 1, n: 1, what: 'data' }));
    return unlisted === undefined ? { index, differences } : { index, differences, unlisted };
}

test('the comparison counts the differences it does not list, and says they are not listed', () => {
    const cases = [
        ['the same', { identical: true, disks: [pair(0, 0)] },
            'The two dumps hold the same records and bytes.', '2 つのダンプは同じレコードと同じバイトを持っています。'],
        ['all listed, over two disk pairs', { identical: false, disks: [pair(0, 2), pair(1, 1)] },
            'The two dumps differ in 3 places.', '2 つのダンプには 3 か所の違いがあります。'],
        ['the list cut short in the second pair', { identical: false, disks: [pair(0, 3), pair(1, 2, 40000)] },
            'The two dumps differ in 40,005 places. The first 5 are listed; the other 40,000 are counted but not listed.',
            '2 つのダンプには 40,005 か所の違いがあります。一覧にあるのは最初の 5 か所だけです。残りの 40,000 か所は数えただけで、一覧にはありません。'],
        ['pairs after the cut list none', { identical: false, disks: [pair(0, 4, 1), pair(1, 0, 7)] },
            'The two dumps differ in 12 places. The first 4 are listed; the other 8 are counted but not listed.',
            '2 つのダンプには 12 か所の違いがあります。一覧にあるのは最初の 4 か所だけです。残りの 8 か所は数えただけで、一覧にはありません。'],
    ];
    for (const [what, report, en, ja] of cases) {
        assert.equal(comparisonOutcome(report, Texts.en), en, what);
        assert.equal(comparisonOutcome(report, Texts.ja), ja, what);
    }
});
