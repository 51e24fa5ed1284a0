// d88info's report on the image (its --json output), shown as a summary that
// says in plain words what was found, the problems of the file, and a card
// per disk with its header fields, tolvcut's verdict, its problems and its map.
// Every finding is d88info's: the page only counts and places them.
(function (root) {
    'use strict';

    const shiftJis = new TextDecoder('shift_jis');

    function element(tag, className, text) {
        const node = document.createElement(tag);
        if (className) {
            node.className = className;
        }
        if (text !== undefined) {
            node.textContent = text;
        }
        return node;
    }

    // The disk's name as the machine shows it: the bytes of the name field
    // before its first zero, in Shift_JIS.
    function diskName(nameHex) {
        const bytes = [];
        for (let at = 0; at + 2 <= nameHex.length; at += 2) {
            const byte = parseInt(nameHex.slice(at, at + 2), 16);
            if (byte === 0) {
                break;
            }
            bytes.push(byte);
        }
        return shiftJis.decode(Uint8Array.from(bytes));
    }

    function countBySeverity(problems, severity) {
        return problems.filter((problem) => problem.severity === severity).length;
    }

    // What a user needs to hear first: is this a D88 image at all, is it
    // damaged, does tolvcut recognise anything in it.
    function explanation(report, t) {
        const problems = report.warnings || [];
        const sentences = [t.fileSummary(report.size, report.disks.length)];
        if (report.disks.length === 0) {
            sentences[0] = t.noDisk(report.size);
        } else {
            const recognised = report.disks.filter((disk) => disk.tolvcut && disk.tolvcut.recognised).length;
            sentences.push(t.recognisedCount(recognised, report.disks.length));
        }
        const errors = countBySeverity(problems, 'error');
        const warnings = countBySeverity(problems, 'warning');
        sentences.push(errors > 0 ? t.damaged(errors, warnings) : warnings > 0 ? t.warningsOnly(warnings) : t.clean);
        return sentences.join(' ');
    }

    function placeText(problem, t) {
        const parts = [];
        if (problem.disk !== null && problem.disk !== undefined) {
            parts.push(t.placeDisk(problem.disk));
        }
        if (problem.slot !== null && problem.slot !== undefined) {
            parts.push(t.placeSlot(problem.slot));
        }
        if (problem.record !== null && problem.record !== undefined) {
            parts.push(t.placeRecord(problem.record));
        }
        if (problem.offset !== null && problem.offset !== undefined) {
            parts.push(t.placeOffset(`${hex(problem.offset)} (${problem.offset})`));
        }
        return parts.join(', ');
    }

    function problemList(problems, t) {
        const list = element('ul', 'problems');
        for (const problem of problems) {
            const item = element('li', 'problem severity-' + problem.severity);
            item.dataset.testid = 'problem';
            item.dataset.code = problem.code;
            item.dataset.severity = problem.severity;
            const severity = element('span', 'severity', t.severity[problem.severity] || problem.severity);
            const code = element('code', null, problem.code);
            const place = element('span', 'place', placeText(problem, t));
            item.append(severity, ' ', code, ' ', problem.message, ' ', place);
            list.append(item);
        }
        return list;
    }

    // The records the files tolvcut cuts from the disk are made of, by the
    // file offset of each record as d88info lists it with the cut plan.
    function cataloguedRecords(disk) {
        const records = new Map();
        for (const file of (disk.tolvcut && disk.tolvcut.files) || []) {
            for (const sector of file.sectors || []) {
                if (sector.offset !== null && sector.offset !== undefined) {
                    records.set(sector.offset, file.name);
                }
            }
        }
        return records;
    }

    // The problems at each record of the disk: the colours of its map.
    function recordProblems(own) {
        const byRecord = new Map();
        for (const problem of own) {
            if (problem.slot !== null && problem.slot !== undefined && problem.record !== null && problem.record !== undefined) {
                const key = recordKey(problem.slot, problem.record);
                byRecord.set(key, [...(byRecord.get(key) || []), problem]);
            }
        }
        return byRecord;
    }

    // A report made without --sectors lists no record, so its maps wait for one made with.
    function listsSectors(disk) {
        return (disk.tracks || []).every((track) => Array.isArray(track.sectors));
    }

    function mapOrPlaceholder(disk, own, t, colours, tooltip, pending) {
        if (listsSectors(disk)) {
            return drawDiskMap(disk, recordProblems(own), cataloguedRecords(disk), t, colours, tooltip);
        }
        const figure = element('figure', 'map');
        figure.dataset.testid = 'map';
        figure.dataset.disk = disk.index;
        figure.append(element('figcaption', null, t.map), element('p', 'quiet', pending));
        return figure;
    }

    function facts(rows) {
        const list = element('dl', 'facts');
        for (const [term, value] of rows) {
            list.append(element('dt', null, term), element('dd', null, value));
        }
        return list;
    }

    function diskCard(disk, own, t) {
        const card = element('article', 'disk');
        card.dataset.disk = disk.index;
        const name = diskName(disk.nameHex || '');
        card.append(element('h3', null, t.disk(disk.index) + (name ? ' · ' + name : '')));

        const verdict = disk.tolvcut || {};
        card.append(facts([
            [t.diskName, name || t.emptyName],
            [t.media, `${disk.mediaName || t.unknownMedia} (${hex(disk.media)})`],
            [t.writeProtect, `${disk.writeProtect !== 0 ? t.protectedYes : t.protectedNo} (${hex(disk.writeProtect)})`],
            [t.place, `${hex(disk.offset)}, ${t.bytes(disk.sizeField)}, ${t.bytes(disk.bytesPresent)}`],
            [t.tracks, String(disk.trackCount)],
            [t.sectors, String(disk.sectorCount)],
            [t.verdict, (verdict.recognised ? t.recognised(verdict.title, verdict.disk) : t.notRecognised) +
                (verdict.reason ? ': ' + verdict.reason : '')],
        ]));

        if (verdict.files && verdict.files.length > 0) {
            card.append(element('h4', null, t.cutPlan));
            const plan = element('ul', 'plan');
            for (const file of verdict.files) {
                const item = element('li', file.bytes < file.expected ? 'short' : null);
                item.append(element('code', null, file.name), ' ', t.expected(file.bytes, file.expected));
                plan.append(item);
            }
            card.append(plan);
        }

        if (own.length > 0) {
            card.append(element('h4', null, t.problems), problemList(own, t));
        }
        return card;
    }

    function problemsByDisk(report) {
        const byDisk = new Map(report.disks.map((disk) => [disk.index, []]));
        const fileLevel = [];
        for (const problem of report.warnings || []) {
            (byDisk.get(problem.disk) || fileLevel).push(problem);
        }
        return { byDisk, fileLevel };
    }

    // Fills `container` with the report, in the texts `t`. Where the report
    // lists no records, each map says `pending` until renderMaps draws it.
    function renderReport(container, report, t, tooltip, pending) {
        const { byDisk, fileLevel } = problemsByDisk(report);
        const parts = document.createDocumentFragment();
        parts.append(element('p', 'explanation', explanation(report, t)));
        if (fileLevel.length > 0) {
            parts.append(element('h3', null, t.fileProblems), problemList(fileLevel, t));
        }
        if (report.disks.length > 0) {
            parts.append(mapLegend(t));
        }
        const colours = mapColours();
        for (const disk of report.disks) {
            const own = byDisk.get(disk.index);
            const card = diskCard(disk, own, t);
            card.append(mapOrPlaceholder(disk, own, t, colours, tooltip, pending));
            parts.append(card);
        }
        container.append(parts);
    }

    // Draws the maps of a report rendered earlier, from the same report made
    // with its records, or says `failed` in each.
    function renderMaps(container, report, t, tooltip, failed) {
        const { byDisk } = problemsByDisk(report);
        const colours = mapColours();
        for (const disk of report.disks) {
            const placeholder = container.querySelector(`[data-testid=map][data-disk="${disk.index}"]`);
            if (placeholder !== null) {
                placeholder.replaceWith(mapOrPlaceholder(disk, byDisk.get(disk.index), t, colours, tooltip, failed));
            }
        }
    }

    root.renderReport = renderReport;
    root.renderMaps = renderMaps;
})(this);
