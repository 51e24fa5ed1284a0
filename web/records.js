// A disk's records in words: the details of one record with its data as a
// hex dump, and every record of the disk as a table, the map's text
// alternative. The data is read from the image at the file offset d88info
// gives for it (dataOffset) and for the size it gives; the page itself works
// out no offset.
(function (root) {
    'use strict';

    const BytesPerLine = 16;

    // Lines as `hexdump -C` prints them: offset, 16 bytes in two groups, the
    // printable ASCII. The offsets count from the record's data.
    function hexDump(bytes) {
        const lines = [];
        for (let at = 0; at < bytes.length; at += BytesPerLine) {
            const line = bytes.subarray(at, at + BytesPerLine);
            let hexPart = '';
            let text = '';
            for (let i = 0; i < BytesPerLine; ++i) {
                hexPart += (i === 8 ? ' ' : '') + (i < line.length ? line[i].toString(16).padStart(2, '0') + ' ' : '   ');
                if (i < line.length) {
                    text += line[i] >= 0x20 && line[i] < 0x7f ? String.fromCharCode(line[i]) : '.';
                }
            }
            lines.push(`${at.toString(16).padStart(8, '0')}  ${hexPart} |${text}|`);
        }
        return lines.join('\n');
    }

    // The record's details: its fields, its problems, its data. image: the
    // file's bytes.
    function showRecord(panel, hit, view, image) {
        panel.replaceChildren();
        panel.hidden = false;
        const { t } = view;
        const fields = element('pre', 'record-fields');
        const lines = recordLines(hit, view.problems, view.catalogued, t, view.language);
        const { sector } = hit;
        if (sector.dataOffset !== undefined && sector.dataOffset !== null) {
            lines.splice(6, 0, `${t.sectorDataOffset} ${hex(sector.dataOffset)} (${sector.dataOffset})`);
        }
        fields.textContent = lines.join('\n');
        panel.append(fields);
        if (sector.dataOffset === undefined || sector.dataOffset === null || image === null) {
            return;
        }
        const end = Math.min(image.length, sector.dataOffset + sector.size);
        const data = image.subarray(Math.min(sector.dataOffset, end), end);
        panel.append(element('h5', null, t.hexView(sector.size)));
        if (data.length < sector.size) {
            panel.append(element('p', 'quiet', t.hexCut(data.length, sector.size)));
        }
        const dump = element('pre', 'hex', hexDump(data));
        dump.dataset.testid = 'hex';
        dump.tabIndex = 0;
        dump.setAttribute('role', 'region');
        dump.setAttribute('aria-label', `${t.hexView(sector.size)}: ${view.imageName}, ${t.disk(view.diskIndex)}, ${t.sectorSlot(hit.slot, hit.record)}`);
        panel.append(dump);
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
