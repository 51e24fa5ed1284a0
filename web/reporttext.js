// The report.txt that goes into every zip beside the files: what the outcome
// said of the image, its hashes, every file with its state and hashes, what
// the lists of verified dumps given beside it say, and d88info's own text
// report, so that a file that may be damaged never travels without its note.
// CR LF and a byte order mark, as Notepad needs to show UTF-8 as it is.
(function (root) {
    'use strict';

    const ReportName = 'report.txt';
    const ByteOrderMark = '\ufeff';
    // "2,147,483,647 bytes", the most a D88 file holds, fits.
    const SizeWidth = 19;

    // The state of a file as its line in the report says it.
    function stateWords(file, t) {
        if (file.state === 'short') {
            return t.fileState.short(file.bytes, file.expected);
        }
        if (file.state === 'damaged') {
            return t.fileState.damaged(damagedRecordCount(file.damage) || file.failedReads || 0);
        }
        return t.fileState[file.state] || t.fileState.unchecked;
    }

    // Where a file comes from, and the later disks that should have held it
    // and do not: "from disk 4 (title 2, disk A)", "; not on disk 6"; empty
    // where the report has no end state of the folder.
    function originWords(file, t) {
        if (!file.origin) {
            return '';
        }
        const place = file.origin.title === null || file.origin.title === undefined ? null
            : t.diskPlace(file.origin.title, file.origin.disk);
        let words = t.fromDisk(file.origin.index, place);
        if (file.notOn.length > 0) {
            words += t.listSeparator + t.notOnDisks(file.notOn.map((disk) => t.diskAt(disk.index)));
        }
        return words;
    }

    // A disk's name line of d88info's text report: the name as d88info
    // escapes it, a byte that is not printable ASCII as \xNN.
    const NameLine = /^( {2}name {11}"((?:[^"\\]|\\.)*)")$/;
    const shiftJis = new TextDecoder('shift_jis');

    // The line with the name decoded from Shift_JIS beside its escapes, as
    // the disk's card shows it and as d88info shows it on a terminal that
    // shows UTF-8 (report.txt is UTF-8): `name "\x83g\x83\x8B" (トル)`. What
    // is not printable is left out; a name of ASCII alone stays as it is.
    function nameDecoded(line) {
        const match = NameLine.exec(line);
        if (match === null || !match[2].includes('\\')) {
            return line;
        }
        const bytes = [];
        for (let at = 0; at < match[2].length; ++at) {
            if (match[2][at] === '\\' && match[2][at + 1] === 'x') {
                bytes.push(parseInt(match[2].slice(at + 2, at + 4), 16));
                at += 3;
            } else {
                bytes.push(match[2].charCodeAt(match[2][at] === '\\' ? ++at : at));
            }
        }
        const printable = shiftJis.decode(Uint8Array.from(bytes)).replace(/[\p{C}\ufffd]/gu, '');
        return printable === '' ? line : `${line} (${printable})`;
    }

    // The list's file as the user gave it: d88info names it by the path the
    // page gave it (in a folder of its own).
    function listName(path) {
        return path.slice(path.lastIndexOf('/') + 1);
    }

    // "CRC-32 2457a9c9  SHA-1 ffb0..." of `hashes` ({ crc32, sha1 }), or ''.
    function hashWords(hashes, t) {
        return hashes ? t.hashes(hashes.crc32, hashes.sha1) : '';
    }

    // The image's hashes, of the whole file.
    function imageHashes(result) {
        return result.cut && result.cut.hashes ? result.cut.hashes.image : null;
    }

    // The hashes of the file of the files list, or null where it was not cut.
    function fileHashes(file, result) {
        const hashes = result.cut && result.cut.hashes;
        return hashes && file.index !== null && file.index !== undefined ? hashes.files[file.index] : null;
    }

    // What the lists say of the whole file and of each disk: [{ place, lines }],
    // one line a match, or "nothing matches"; null where no list was given,
    // a line of no place where d88info could not check them.
    function matchGroups(result, t) {
        const answer = result.matches;
        if (!answer) {
            return null;
        }
        if (answer.missing) {
            return [{ place: null, lines: [t.noInspector] }];
        }
        if (answer.error !== undefined) {
            return [{ place: null, lines: [t.listsFailed(answer.error)] }];
        }
        const lines = (matches) => ((matches || []).length === 0 ? [t.nothingMatches]
            : matches.map((match) => (match.match === 'same' ? t.matchSame : t.matchDiffers)({ ...match, list: listName(match.list) })));
        const report = answer.report;
        return [
            { place: t.wholeFile, lines: lines(report.matches) },
            ...(report.disks || []).filter((disk) => disk.matches !== undefined).map((disk) => ({ place: t.diskAt(disk.index), lines: lines(disk.matches), disk: disk.index })),
        ];
    }

    // A line of the matches with its place: "disk 0: nothing matches".
    function placed(group, line) {
        return group.place === null ? line : `${group.place}: ${line}`;
    }

    // report.txt's lines of the lists' matches, indented under a heading.
    function matchReportLines(result, t) {
        const groups = matchGroups(result, t);
        if (groups === null) {
            return [];
        }
        return ['', t.knownDumps, ...groups.flatMap((group) => group.lines.map((line) => `  ${placed(group, line)}`))];
    }

    // result: as page.js keeps it; said: its imageVerdict; recognised: the
    // sentence on its disks, or null. Returns the report's bytes.
    function reportText(result, said, recognised, t) {
        const lines = [t.reportTitle(result.name), '', ...said.sentences];
        if (recognised) {
            lines.push(recognised);
        }
        const hashes = imageHashes(result);
        if (hashes !== null) {
            lines.push(t.imageHashes(result.name, result.file.size, hashWords(hashes, t)));
        }
        if (said.files.length > 0) {
            lines.push('', t.files);
            // Name, size, state in columns; a file's damage under its state.
            const width = Math.max(...said.files.map((file) => file.name.length));
            const under = ' '.repeat(2 + width + 2 + SizeWidth + 2);
            const report = result.inspection && result.inspection.report ? result.inspection.report : null;
            for (const file of said.files) {
                const origin = originWords(file, t);
                lines.push(`  ${file.name.padEnd(width)}  ${t.bytes(file.bytes).padStart(SizeWidth)}  ${stateWords(file, t)}` +
                    (origin === '' ? '' : `${t.listSeparator}${origin}`));
                for (const line of damagedRecordLines(file.damage, report, t)) {
                    lines.push(under + line);
                }
                const fileHash = fileHashes(file, result);
                if (fileHash !== null) {
                    lines.push(under + hashWords(fileHash, t));
                }
            }
        }
        lines.push(...matchReportLines(result, t));
        const inspection = result.inspection;
        if (inspection && typeof inspection.text === 'string') {
            lines.push('', t.report, '', ...inspection.text.replace(/\n$/, '').split('\n').map(nameDecoded));
        }
        return new TextEncoder().encode(ByteOrderMark + lines.join('\r\n') + '\r\n');
    }

    root.ReportName = ReportName;
    root.reportText = reportText;
    root.fileStateWords = stateWords;
    root.fileOrigin = originWords;
    root.hashWords = hashWords;
    root.imageHashes = imageHashes;
    root.fileHashes = fileHashes;
    root.matchGroups = matchGroups;
    root.matchLine = placed;
})(this);
