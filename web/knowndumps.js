// Known-good dumps on the page: the hashes of an image and of each file cut
// from it (the ones catalogues of verified dumps list), and what d88info's
// --match found for the whole file and each disk in the lists given beside
// the images (their lines made by reporttext.js, which report.txt shares).
(function (root) {
    'use strict';

    // The part of the result under the outcome: a line a place, its matches.
    function matchesPart(result, t) {
        const groups = matchGroups(result, t);
        if (groups === null) {
            return null;
        }
        const part = element('div', 'known-dumps');
        part.dataset.testid = 'matches';
        part.append(element('h3', null, t.knownDumps));
        const list = element('ul', 'matches');
        for (const group of groups) {
            for (const line of group.lines) {
                const item = element('li', null, matchLine(group, line));
                item.dataset.testid = 'match';
                if (group.disk !== undefined) {
                    item.dataset.disk = String(group.disk);
                }
                list.append(item);
            }
        }
        part.append(list);
        return part;
    }

    // A hash line in small type, each value a code of its own to copy.
    function hashPart(hashes, t, testid) {
        const line = element('span', 'hashes');
        line.dataset.testid = testid;
        line.dataset.crc32 = hashes.crc32;
        line.dataset.sha1 = hashes.sha1;
        const pair = (name, value) => {
            const part = element('span', 'hash', `${name} `);
            part.append(element('code', null, value));
            return part;
        };
        line.append(pair('CRC-32', hashes.crc32), ' ', pair('SHA-1', hashes.sha1));
        line.title = t.hashesTitle;
        return line;
    }

    root.matchesPart = matchesPart;
    root.hashPart = hashPart;
})(this);
