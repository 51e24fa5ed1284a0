// The report.txt that goes into every zip beside the files: what the outcome
// said of the image, every file with its state, and d88info's own text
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

    // result: as page.js keeps it; said: its imageVerdict; recognised: the
    // sentence on its disks, or null. Returns the report's bytes.
    function reportText(result, said, recognised, t) {
        const lines = [t.reportTitle(result.name), '', ...said.sentences];
        if (recognised) {
            lines.push(recognised);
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
            }
        }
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
})(this);
