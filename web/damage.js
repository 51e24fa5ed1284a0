// A file's damage in words, a record at a time, as d88info's text names it:
// "5 damaged records: slot 23 R 1 ID CRC error; slot 23 R 4 ID CRC error; ...".
// d88info's JSON gives an entry for each record and each thing wrong with it
// (two for a record with two faults), with the record's file offset and the
// kind of fault, and d88info's words for it (`what`: "ID CRC error",
// "data size 300 for 256"), which the page says in its own language. A
// report without them (an earlier d88info) leaves the page to the record's
// header as the report lists it (--sectors), found by that offset.
// A deleted-data mark or a repeated address is no damage: those are the
// file's marks, and none of this.
(function (root) {
    'use strict';

    const SectorSizeUnit = 128;
    // The largest size code whose size 128 << N a data size field holds.
    const LargestSizeCode = 8;
    const DeletedMarkStatus = 0x10;

    // Every record the report lists, by the file offset of its header,
    // made once for each report.
    const listed = new WeakMap();
    function sectorsByOffset(report) {
        if (!report) {
            return new Map();
        }
        if (!listed.has(report)) {
            const sectors = new Map();
            for (const disk of report.disks || []) {
                for (const track of disk.tracks || []) {
                    for (const sector of track.sectors || []) {
                        sectors.set(sector.offset, sector);
                    }
                }
            }
            listed.set(report, sectors);
        }
        return listed.get(report);
    }

    // d88info's names of a status back to the byte they name: the page's
    // English names are d88info's ("status 0x42" for a byte without one).
    const StatusBytes = 256;
    let statusBytes = null;
    function statusByte(name) {
        if (statusBytes === null) {
            statusBytes = new Map();
            for (let status = 0; status < StatusBytes; ++status) {
                statusBytes.set(root.Texts.en.fault.status(status), status);
            }
        }
        return statusBytes.get(name);
    }

    const SizeForSize = /^data size (\d+) for (\d+)$/;
    const SizeForSizeCode = /^data size (\d+) for size code (\d+)$/;

    // d88info's words of one fault (`what`) in the page's language;
    // undefined for an entry without them.
    function whatWords(entry, t) {
        const what = entry.what;
        if (typeof what !== 'string') {
            return undefined;
        }
        if (entry.code === 'sector-status') {
            const status = statusByte(what);
            return status === undefined ? what : t.fault.status(status);
        }
        if (entry.code === 'size-mismatch') {
            const code = SizeForSizeCode.exec(what);
            if (code) {
                return t.fault.sizeCode(Number(code[1]), Number(code[2]));
            }
            const size = SizeForSize.exec(what);
            return size ? t.fault.size(Number(size[1]), Number(size[2])) : what;
        }
        return t.damageCode[entry.code] || what;
    }

    // The words of one fault: the status's name ("ID CRC error"), or the
    // sizes that disagree; the code's own words where the report does not
    // list the record (a search walks past the records a track lists).
    function faultWords(code, sector, t) {
        if (code === 'sector-status') {
            return sector ? t.fault.status(sector.status) : t.damageCode[code];
        }
        if (code === 'size-mismatch') {
            if (!sector) {
                return t.damageCode[code];
            }
            return sector.n >= 0 && sector.n <= LargestSizeCode
                ? t.fault.size(sector.size, SectorSizeUnit * 2 ** sector.n) : t.fault.sizeCode(sector.size, sector.n);
        }
        return t.damageCode[code] || code;
    }

    // The damaged records of `entries` (a file's `damage`), in the order
    // the run reads them: { slot, r, record, offset, faults } with the
    // faults in words. A record's entries come one after another.
    function damagedRecords(entries, report, t) {
        const sectors = sectorsByOffset(report);
        const records = [];
        for (const entry of entries || []) {
            const last = records[records.length - 1];
            const words = whatWords(entry, t) ?? faultWords(entry.code, sectors.get(entry.offset), t);
            if (last !== undefined && last.offset === entry.offset) {
                last.faults.push(words);
            } else {
                records.push({ slot: entry.slot, r: entry.r, record: entry.record, offset: entry.offset, faults: [words] });
            }
        }
        return records;
    }

    // How many records of `entries` are damaged: a record with two faults
    // is one record.
    const damagedRecordCount = (entries) => new Set((entries || []).map((entry) => entry.offset)).size;

    // "slot 23 R 11 ID CRC error" for each damaged record.
    const damagedRecordLines = (entries, report, t) =>
        damagedRecords(entries, report, t).map((record) => t.damagedRecord(record.slot, record.r, record.faults));

    // The whole of it in one line, as d88info's: "" for no damage.
    function damageSummary(entries, report, t) {
        const lines = damagedRecordLines(entries, report, t);
        return lines.length === 0 ? '' : t.damagedRecords(lines.length, lines);
    }

    // What a record's own header says is wrong with it, by the one rule for
    // damage: { faults, marked } with the faults in words, for the map's
    // record panel.
    function recordFaults(sector, t) {
        const faults = [];
        if (sector.status !== 0 && sector.status !== DeletedMarkStatus) {
            faults.push(faultWords('sector-status', sector, t));
        }
        if (!(sector.n >= 0 && sector.n <= LargestSizeCode && sector.size === SectorSizeUnit * 2 ** sector.n)) {
            faults.push(faultWords('size-mismatch', sector, t));
        }
        return { faults, marked: Boolean(sector.deleted) || sector.status === DeletedMarkStatus };
    }

    root.damagedRecords = damagedRecords;
    root.damagedRecordCount = damagedRecordCount;
    root.damagedRecordLines = damagedRecordLines;
    root.damageSummary = damageSummary;
    root.recordFaults = recordFaults;
})(this);
