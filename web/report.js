// d88info's report on the image (its --json output), shown as a summary that
// says in plain words what was found, the problems of the file, and a card
// per disk with its header fields, tolvcut's verdict, its problems and its
// map. Every finding is d88info's: the page only counts, groups and places them.
(function (root) {
    'use strict';

    const shiftJis = new TextDecoder('shift_jis');
    // More disks than this and the cards start folded; more problems of one
    // code than this and they fold into one line.
    const OpenCardsUpTo = 8;
    const OpenGroupUpTo = 3;

    // The disk's name as the machine shows it: the bytes of the name field
    // before its first zero, in Shift_JIS. A name that is no text (control
    // bytes, or bytes Shift_JIS has no character for) shows as d88info
    // escapes it.
    function diskName(disk) {
        const nameHex = disk.nameHex || '';
        const bytes = [];
        for (let at = 0; at + 2 <= nameHex.length; at += 2) {
            const byte = parseInt(nameHex.slice(at, at + 2), 16);
            if (byte === 0) {
                break;
            }
            bytes.push(byte);
        }
        const text = shiftJis.decode(Uint8Array.from(bytes));
        return /[\u0000-\u001f\u007f\ufffd]/.test(text) ? disk.name : text;
    }

    function countBySeverity(problems, severity) {
        return problems.filter((problem) => problem.severity === severity).length;
    }

    // What a user needs to hear first: is this a D88 image at all, is it
    // damaged, does tolvcut recognise anything in it.
    function explanation(report, t) {
        if (report.disks.length === 0) {
            return report.size === 0 ? t.emptyFile : t.noDisk(report.size);
        }
        const problems = report.warnings || [];
        const errors = countBySeverity(problems, 'error');
        const warnings = countBySeverity(problems, 'warning');
        const sentences = [];
        if (notAnImage(report)) {
            // What d88info read into it as disks is noise: no cards for them.
            sentences.push(t.notD88NoCards, t.fileSummary(report.size, report.disks.length), t.foundProblems(errors, warnings));
            return sentences.join(t.join);
        }
        sentences.push(t.fileSummary(report.size, report.disks.length));
        const recognised = report.disks.filter((disk) => disk.tolvcut && disk.tolvcut.recognised).length;
        sentences.push(t.recognisedCount(recognised, report.disks.length));
        sentences.push(errors > 0 ? t.damaged(errors, warnings) : warnings > 0 ? t.warningsOnly(warnings) : t.clean);
        return sentences.join(t.join);
    }

    const present = (value) => value !== null && value !== undefined;

    function placeText(problem, t) {
        const parts = [];
        if (present(problem.disk)) {
            parts.push(t.placeDisk(problem.disk));
        }
        if (present(problem.slot)) {
            parts.push(t.placeSlot(problem.slot));
        }
        if (present(problem.record)) {
            parts.push(t.placeRecord(problem.record));
        }
        if (present(problem.offset)) {
            parts.push(t.placeOffset(`${hex(problem.offset)} (${problem.offset})`));
        }
        return parts.join(t.listSeparator);
    }

    function problemItem(problem, view) {
        const { t } = view;
        const item = element('li', 'problem severity-' + problem.severity);
        item.dataset.testid = 'problem';
        item.dataset.code = problem.code;
        item.dataset.severity = problem.severity;
        const severity = element('span', 'severity', t.severity[problem.severity] || problem.severity);
        // The meaning first, in the page's language; the code beside it, small,
        // for whoever looks it up in d88info's table.
        const code = element('code', 'problem-code', problem.code);
        const text = problemText(problem, view.language);
        const message = element('span', 'message', text);
        if (text !== problem.message) {
            message.title = problem.message;
        }
        const place = element('span', 'place', placeText(problem, t));
        item.append(severity, ' ', message, code, t.join, place);
        return item;
    }

    // The problems in the order found, those of one code together; a code
    // with many folds into one line that opens.
    function problemList(problems, view) {
        const groups = new Map();
        for (const problem of problems) {
            groups.set(problem.code, [...(groups.get(problem.code) || []), problem]);
        }
        const list = element('ul', 'problems');
        for (const [code, members] of groups) {
            if (members.length <= OpenGroupUpTo) {
                members.forEach((problem) => list.append(problemItem(problem, view)));
                continue;
            }
            const group = element('li', 'problem-group severity-' + members[0].severity);
            const details = element('details');
            const summary = element('summary');
            summary.append(element('span', 'severity', view.t.severity[members[0].severity] || members[0].severity), ' ',
                view.t.problemGroup(members.length), ' ',
                element('span', 'message', problemText(members[0], view.language) === members[0].message
                    ? '' : problemText(members[0], view.language)), element('code', 'problem-code', code));
            const inner = element('ul', 'problems');
            members.forEach((problem) => inner.append(problemItem(problem, view)));
            details.append(summary, inner);
            group.append(details);
            list.append(group);
        }
        return list;
    }

    // The records the files tolvcut cuts from the disk are made of, by the
    // file offset of each record as d88info lists it with the cut plan.
    function cataloguedRecords(disk) {
        const records = new Map();
        for (const file of (disk.tolvcut && disk.tolvcut.files) || []) {
            for (const sector of file.sectors || []) {
                if (present(sector.offset)) {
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
            if (present(problem.slot) && present(problem.record)) {
                const key = recordKey(problem.slot, problem.record);
                byRecord.set(key, [...(byRecord.get(key) || []), problem]);
            }
        }
        return byRecord;
    }

    function listsSectors(disk) {
        return (disk.tracks || []).every((track) => Array.isArray(track.sectors));
    }

    function placeholder(disk, view, note) {
        const figure = element('figure', 'map');
        figure.dataset.testid = 'map';
        figure.dataset.disk = disk.index;
        figure.append(element('figcaption', null, view.t.map(disk.index, disk.trackCount)), element('p', 'quiet', note));
        return figure;
    }

    function facts(rows) {
        const list = element('dl', 'facts');
        for (const [term, value] of rows) {
            const row = element('div');
            row.append(element('dt', null, term), element('dd', null, value));
            list.append(row);
        }
        return list;
    }

    function diskCard(disk, own, view, open) {
        const { t } = view;
        const card = element('details', 'disk');
        card.dataset.disk = disk.index;
        card.open = open;
        const name = diskName(disk);
        const verdict = disk.tolvcut || {};
        const heading = element('h3', null, t.disk(disk.index) + (name ? ' · ' + name : ''));
        heading.append(element('span', 'verdict-short',
            ' · ' + (verdict.recognised ? t.recognised(verdict.title, verdict.disk) : t.notRecognised)));
        const summary = element('summary');
        summary.append(heading);
        card.append(summary);

        card.append(facts([
            [t.diskName, name || t.emptyName],
            [t.media, `${disk.mediaName || t.unknownMedia} (${hex(disk.media)})` + (disk.layout ? `, ${t.layout[disk.layout] || disk.layout}` : '')],
            [t.writeProtect, `${disk.writeProtect !== 0 ? t.protectedYes : t.protectedNo} (${hex(disk.writeProtect)})`],
            [t.placeFacts, `${hex(disk.offset)}, ${t.bytes(disk.sizeField)}, ${t.bytes(disk.bytesPresent)}`],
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
                // What became of it in the folder, where a later disk's copy
                // replaced it or an earlier disk's stays in its place.
                const left = view.folder && view.folder.get(file.name);
                if (left && left.disk.index !== disk.index) {
                    const replaced = left.replaced.some((copy) => copy.index === disk.index);
                    const notOn = left.notOn.some((other) => other.index === disk.index);
                    if (replaced || notOn) {
                        item.append(' ', element('span', 'fate', replaced ? t.replacedBy(left.disk.index) : t.keptInstead(left.disk.index)));
                    }
                }
                plan.append(item);
            }
            card.append(plan);
        }

        if (own.length > 0) {
            card.append(element('h4', null, t.problems), problemList(own, view));
        }
        card.append(placeholder(disk, view, listsSectors(disk) ? '' : t.mapPending));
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

    // Fills `container` with the report. The maps wait for drawMaps.
    function renderReport(container, report, view) {
        const { t } = view;
        const { byDisk, fileLevel } = problemsByDisk(report);
        const parts = document.createDocumentFragment();
        const said = element('p', 'explanation', explanation(report, t));
        said.dataset.testid = 'explanation';
        parts.append(said);
        if (fileLevel.length > 0) {
            parts.append(element('h3', null, t.fileProblems), problemList(fileLevel, view));
        }
        if (report.disks.length > 0 && !notAnImage(report)) {
            parts.append(mapLegend(t, view.colours));
            const holder = element('div', 'disk-cards');
            const folder = Array.isArray(report.folder) ? new Map(report.folder.map((file) => [file.name, file])) : null;
            const cardView = { ...view, folder };
            const open = report.disks.length <= OpenCardsUpTo;
            holder.cardsOf = { byDisk, view: cardView, open, groups: [], groupOf: new Map(), maps: null };
            if (open) {
                addGroup(holder, holder, report.disks);
            } else {
                groupCards(holder, report.disks, t);
            }
            holder.cardsOf.groups.filter((group) => group.node.open !== false).forEach((group) => appendCardsFor(holder, group, DrawingTurnMs));
            parts.append(holder);
            holder.cardsOf.groups.filter((group) => group.node.open !== false).forEach((group) => keepAppendingCards(holder, group));
        }
        container.append(parts);
    }

    // A group of cards in `node` (the holder, or a group's fold), filled a
    // turn at a time.
    function addGroup(holder, node, disks) {
        const group = { node, disks, next: 0 };
        holder.cardsOf.groups.push(group);
        disks.forEach((disk, i) => holder.cardsOf.groupOf.set(disk.index, { group, position: i }));
        return group;
    }

    // More disks than a screen holds: the series' disks in one fold, every
    // other disk in a second, and a way to go straight to a disk by its
    // number. A fold of many disks holds them a hundred to a fold, each
    // fold's cards made when it is first opened.
    function groupCards(holder, disks, t) {
        holder.append(goToDiskForm(holder, disks, t));
        const series = disks.filter((disk) => disk.tolvcut && disk.tolvcut.recognised);
        const others = disks.filter((disk) => !(disk.tolvcut && disk.tolvcut.recognised));
        for (const [which, members, words] of [['series', series, t.seriesDisks], ['other', others, t.otherDisks]]) {
            if (members.length === 0) {
                continue;
            }
            const fold = foldOf('disk-group', words(members.length), which === 'series');
            fold.dataset.testid = 'disk-group';
            fold.dataset.group = which;
            fold.dataset.disks = String(members.length);
            holder.append(fold);
            if (members.length <= DisksPerFold) {
                fillWhenOpen(holder, fold, addGroup(holder, fold, members));
                continue;
            }
            for (let at = 0; at < members.length; at += DisksPerFold) {
                const part = members.slice(at, at + DisksPerFold);
                const range = foldOf('disk-range', t.diskRange(part[0].index, part[part.length - 1].index), false);
                range.dataset.testid = 'disk-range';
                fold.append(range);
                fillWhenOpen(holder, range, addGroup(holder, range, part));
            }
        }
    }

    function foldOf(className, title, open) {
        const fold = element('details', className);
        fold.open = open;
        fold.append(element('summary', null, title));
        return fold;
    }

    function fillWhenOpen(holder, fold, group) {
        fold.addEventListener('toggle', () => {
            if (fold.open && group.next < group.disks.length && !group.filling) {
                keepAppendingCards(holder, group);
            }
        });
    }

    function goToDiskForm(holder, disks, t) {
        const form = element('form', 'go-to-disk');
        form.dataset.testid = 'go-to-disk';
        const label = element('label', null, t.diskNumber + ' ');
        const number = element('input');
        number.type = 'number';
        // No min or max: a number out of range is answered in words, not by
        // the browser's bubble.
        number.inputMode = 'numeric';
        number.required = true;
        label.append(number);
        const go = element('button', 'secondary small', t.goToDisk);
        go.type = 'submit';
        const said = element('p', 'quiet');
        said.setAttribute('aria-live', 'polite');
        form.append(label, ' ', go, said);
        form.addEventListener('submit', (event) => {
            event.preventDefault();
            const index = Number(number.value);
            const card = holder.cardsOf.groupOf.has(index) ? cardOf(holder, index) : null;
            if (card === null) {
                said.textContent = t.noSuchDisk(disks[disks.length - 1].index);
                return;
            }
            said.textContent = '';
            for (let fold = card; fold !== null; fold = fold.parentElement && fold.parentElement.closest('details')) {
                fold.open = true;
            }
            card.scrollIntoView({ block: 'start' });
            card.querySelector('summary').focus();
        });
        return form;
    }

    const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));
    // The time one turn of drawing may take before the page gets the thread
    // back: well under the 50 ms that make a task long.
    const DrawingTurnMs = 20;
    // An image of more disks than tolvcut reads has its maps drawn when their
    // cards are opened: thousands of maps would hold the page for seconds.
    const DrawAllMapsUpTo = 64;
    const DisksPerFold = 100;

    // The disk cards go in as many as fit in a turn at a time, so that an
    // image of hundreds of disks holds the page for no long task: the first
    // with the report, the rest in the turns after it, or sooner where
    // drawMaps or the way to a disk needs one.
    function appendCard(holder, group) {
        const cards = holder.cardsOf;
        const disk = group.disks[group.next++];
        const card = diskCard(disk, cards.byDisk.get(disk.index), cards.view, cards.open);
        card.addEventListener('toggle', () => {
            if (card.open && cards.maps !== null) {
                drawMapOf(card, disk, cards.maps);
            }
        });
        group.node.append(card);
    }

    function appendCardsFor(holder, group, ms) {
        const started = performance.now();
        while (group.next < group.disks.length && performance.now() - started < ms) {
            appendCard(holder, group);
        }
    }

    // The card of disk `index`, its group's cards up to it made first.
    function cardOf(holder, index) {
        const { group, position } = holder.cardsOf.groupOf.get(index);
        while (group.next <= position) {
            appendCard(holder, group);
        }
        return group.node.querySelector(`:scope > details.disk[data-disk="${index}"]`);
    }

    async function keepAppendingCards(holder, group) {
        group.filling = true;
        while (group.next < group.disks.length) {
            await nextTask();
            // The section made anew (another language, a later state) or
            // gone with its batch: its cards are not needed.
            if (!holder.isConnected) {
                return;
            }
            appendCardsFor(holder, group, DrawingTurnMs);
        }
        group.filling = false;
    }

    // The map of `disk` in place of its placeholder in `card`, with the
    // records table and the record details under it.
    function drawMapOf(card, disk, maps) {
        const { view, isCurrent } = maps;
        const spot = card.querySelector(`[data-testid=map][data-disk="${disk.index}"]`);
        if (spot === null || spot.querySelector('canvas') !== null || !listsSectors(disk) || !isCurrent()) {
            return;
        }
        const problems = recordProblems(maps.byDisk.get(disk.index));
        const catalogued = cataloguedRecords(disk);
        const panel = element('div', 'record-details');
        panel.dataset.testid = 'record';
        panel.hidden = true;
        const diskView = {
            ...view, problems, catalogued, diskIndex: disk.index,
            show: (hit) => showRecord(panel, hit, diskView, view.image),
        };
        const map = drawDiskMap(disk, diskView);
        map.append(panel);
        if (disk.tracks.some((track) => track.sectors.length > 0)) {
            map.append(recordsTable(disk, diskView));
        }
        spot.replaceWith(map);
    }

    // Draws the map of each disk in place of its placeholder, as many disks
    // a turn as fit in DrawingTurnMs so that the page stays responsive; in
    // an image of many disks only the maps of the cards open, the others as
    // their cards open. `isCurrent` says whether the container is still on
    // the page.
    async function drawMaps(container, report, view, isCurrent) {
        const { byDisk } = problemsByDisk(report);
        const holder = container.querySelector('.disk-cards');
        const maps = { view, isCurrent, byDisk };
        const every = report.disks.length <= DrawAllMapsUpTo;
        if (holder !== null) {
            holder.cardsOf.maps = maps;
        }
        let turnStarted = -Infinity;
        for (const disk of report.disks) {
            if (holder !== null && !every) {
                const card = holder.querySelector(`details.disk[data-disk="${disk.index}"]`);
                if (card !== null && card.open) {
                    drawMapOf(card, disk, maps);
                }
                continue;
            }
            if (performance.now() - turnStarted > DrawingTurnMs) {
                await nextTask();
                turnStarted = performance.now();
            }
            if (!isCurrent()) {
                return;
            }
            const card = holder !== null ? cardOf(holder, disk.index) : container;
            drawMapOf(card, disk, maps);
        }
    }

    // Marks every map as not drawn, with the reason.
    function mapsFailed(container, report, view, reason) {
        for (const disk of report.disks) {
            const spot = container.querySelector(`[data-testid=map][data-disk="${disk.index}"]`);
            if (spot !== null) {
                spot.replaceWith(placeholder(disk, view, view.t.mapFailed(reason)));
            }
        }
    }

    root.renderReport = renderReport;
    root.drawMaps = drawMaps;
    root.mapsFailed = mapsFailed;
})(this);
