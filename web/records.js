// A disk's records in words: the details of one record with its data as a
// hex dump, and every record of the disk as a table, the map's text
// alternative. The data is read from the image file at the file offset
// d88info gives for it (dataOffset) and for the size it gives, when the
// record is shown; the page itself works out no offset.
(function (root) {
    'use strict';

    // Bytes a line of the dump: as `hexdump -C` prints them where the panel
    // is wide enough, fewer on a narrow screen, so that the printable column
    // stays in sight.
    const BytesPerLineChoices = [16, 8, 4];
    const GroupOf = 8;

    // Lines as `hexdump -C` prints them: offset, the bytes (in groups of 8),
    // the printable ASCII. The offsets count from the record's data.
    function hexDump(bytes, perLine = BytesPerLineChoices[0]) {
        const lines = [];
        for (let at = 0; at < bytes.length; at += perLine) {
            const line = bytes.subarray(at, at + perLine);
            let hexPart = '';
            let text = '';
            for (let i = 0; i < perLine; ++i) {
                hexPart += (i > 0 && i % GroupOf === 0 ? ' ' : '') + (i < line.length ? line[i].toString(16).padStart(2, '0') + ' ' : '   ');
                if (i < line.length) {
                    text += line[i] >= 0x20 && line[i] < 0x7f ? String.fromCharCode(line[i]) : '.';
                }
            }
            lines.push(`${at.toString(16).padStart(8, '0')}  ${hexPart} |${text}|`);
        }
        return lines.join('\n');
    }

    // The most bytes a line whose dump fits the width of `dump`, which is on
    // the page: each choice tried on a line of its own.
    function fittingBytesPerLine(dump) {
        for (const perLine of BytesPerLineChoices) {
            dump.textContent = hexDump(new Uint8Array(perLine), perLine);
            if (dump.scrollWidth <= dump.clientWidth) {
                return perLine;
            }
        }
        return BytesPerLineChoices[BytesPerLineChoices.length - 1];
    }

    // The record's details: its fields, its problems, its data. image: the
    // file (a Blob), of which only the record's data is read.
    async function showRecord(panel, hit, view, image) {
        panel.replaceChildren();
        panel.hidden = false;
        const shown = {};
        panel.shown = shown;
        const { t } = view;
        const fields = element('pre', 'record-fields');
        const lines = recordLines(hit, view.problems, view.catalogued, t, view.language);
        const { sector } = hit;
        if (sector.dataOffset !== undefined && sector.dataOffset !== null) {
            lines.splice(6, 0, `${t.sectorDataOffset} ${hex(sector.dataOffset)} (${sector.dataOffset})`);
        }
        fields.textContent = lines.join('\n');
        panel.append(fields);
        if (sector.dataOffset === undefined || sector.dataOffset === null || !image) {
            return;
        }
        const end = Math.min(image.size, sector.dataOffset + sector.size);
        const data = new Uint8Array(await image.slice(Math.min(sector.dataOffset, end), end).arrayBuffer());
        if (panel.shown !== shown) {
            return;  // another record was asked for meanwhile
        }
        panel.append(element('h5', null, t.hexView(sector.size)));
        if (data.length < sector.size) {
            panel.append(element('p', 'quiet', t.hexCut(data.length, sector.size)));
        }
        const dump = element('pre', 'hex');
        dump.dataset.testid = 'hex';
        dump.tabIndex = 0;
        dump.setAttribute('role', 'region');
        dump.setAttribute('aria-label', `${t.hexView(sector.size)}: ${view.imageName}, ${t.disk(view.diskIndex)}, ${t.sectorSlot(hit.slot, hit.record)}`);
        panel.append(dump);
        const perLine = fittingBytesPerLine(dump);
        dump.dataset.bytesPerLine = String(perLine);
        dump.textContent = hexDump(data, perLine);
    }

    // Every record of the disk as a table, made when first opened.
    function recordsTable(disk, view) {
        const { t } = view;
        const count = disk.tracks.reduce((sum, track) => sum + track.sectors.length, 0);
        const details = element('details', 'records');
        details.dataset.testid = 'records-table';
        details.append(element('summary', null, t.recordsTable(count)));
        details.addEventListener('toggle', () => {
            if (!details.open || details.querySelector('table') !== null) {
                return;
            }
            const columns = [t.column.slot, t.column.record, 'C', 'H', 'R', 'N', t.column.status, t.column.size,
                t.column.offset, t.column.file, t.column.problems];
            const rows = [];
            for (const track of disk.tracks) {
                track.sectors.forEach((sector, record) => {
                    const codes = (view.problems.get(recordKey(track.slot, record)) || []).map((problem) => problem.code);
                    rows.push([track.slot, record, sector.c, sector.h, sector.r, sector.n, hex(sector.status),
                        sector.size, `${hex(sector.offset)}`, view.catalogued.get(sector.offset) || '', codes.join(' ')]);
                });
            }
            const caption = t.recordsCaption(disk.index);
            details.append(table(caption, columns, rows, `${caption}: ${view.imageName}`));
        });
        return details;
    }

    root.hexDump = hexDump;
    root.showRecord = showRecord;
    root.recordsTable = recordsTable;
})(this);
