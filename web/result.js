// One image's result on the page: a section that leads with the outcome (the
// image, the disks recognised, the files cut, one button for all of them and
// a sentence on whether everything came out whole), then each file with its
// state, tolvcut's log folded to a few lines, and d88info's report.
(function (root) {
    'use strict';

    const shiftJis = new TextDecoder('shift_jis');
    // A log of more lines than this is folded to its first four (style.css:
    // .messages.folded) until opened.
    const FoldLogOver = 6;

    // Each file tolvcut wrote, and each one a recognised disk plans but does
    // not hold, with its state as d88info's plan tells it: complete, short
    // (fewer bytes than the catalogue says), damaged (a record of its run did
    // not read cleanly) or missing (not on the disk at all).
    function fileStates(cut, report) {
        const planned = report ? plannedFiles(report) : new Map();
        const files = cut.files.map((file, i) => {
            const plan = planned.get(file.name);
            const damage = (plan && plan.damage) || [];
            let state = 'complete';
            if (plan && file.bytes.length < plan.expected) {
                state = 'short';
            } else if (damage.length > 0) {
                state = 'damaged';
            }
            return { name: file.name, bytes: file.bytes.length, expected: plan ? plan.expected : null, damage, state, index: i };
        });
        const written = new Set(cut.files.map((file) => file.name));
        for (const plan of planned.values()) {
            if (!written.has(plan.name) && plan.bytes === 0) {
                files.push({ name: plan.name, bytes: 0, expected: plan.expected, damage: [], state: 'missing', index: null });
            }
        }
        return files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    }

    function outcomeSentence(files, t) {
        const written = files.filter((file) => file.state !== 'missing').length;
        const incomplete = files.filter((file) => file.state === 'short' || file.state === 'missing').length;
        const damaged = files.filter((file) => file.damage.length > 0).length;
        if (written === 0 && incomplete === 0) {
            return t.noFilesCut;
        }
        if (incomplete === 0 && damaged === 0) {
            return t.allComplete(written);
        }
        const parts = [];
        if (incomplete > 0) {
            parts.push(t.incomplete(incomplete));
        }
        if (damaged > 0) {
            parts.push(t.mayBeDamaged(damaged));
        }
        return t.filesCutCount(written) + t.join + t.listJoin(parts);
    }

    // "8 of 8 disks recognised: title 1 A, B, C, user disk; title 2 ...".
    function recognisedSentence(report, t) {
        const disks = report.disks.filter((disk) => disk.tolvcut && disk.tolvcut.recognised);
        if (disks.length === 0) {
            return t.recognisedNone;
        }
        const byTitle = new Map();
        for (const disk of disks) {
            byTitle.set(disk.tolvcut.title, [...(byTitle.get(disk.tolvcut.title) || []), t.diskLetter(disk.tolvcut.disk)]);
        }
        const titles = [...byTitle].map(([title, letters]) => t.titleDisks(title, letters));
        return t.recognisedDisks(disks.length, report.disks.length, titles);
    }

    function statusText(result, t) {
        if (result.error) {
            return t.crashed(result.name, result.error);
        }
        if (result.cancelled) {
            return t.stoppedHere(result.name);
        }
        if (result.cut === null) {
            return t.working(result.name, t.phases[result.phase] || t.phases.reading, '');
        }
        return (result.cut.status === 0 ? t.finished : t.failed)(result.name);
    }

    // known: whether d88info's plan is in, without which a file's state is not known yet.
    function fileItem(file, result, t, known) {
        const item = element('li', known ? 'file state-' + file.state : 'file');
        item.dataset.testid = 'file';
        item.dataset.name = file.name;
        item.dataset.bytes = String(file.bytes);
        if (known) {
            item.dataset.state = file.state;
        }
        if (file.index !== null) {
            const link = element('a', null, file.name);
            link.href = result.urls.each[file.index];
            link.download = file.name;
            item.append(link);
        } else {
            item.append(element('span', 'name', file.name));
        }
        item.append(' ', element('span', 'size', t.bytes(file.bytes)));
        if (!known) {
            return item;
        }
        const state = element('span', 'state');
        if (file.state === 'short') {
            state.textContent = t.fileState.short(file.bytes, file.expected);
        } else if (file.state === 'damaged') {
            state.textContent = t.fileState.damaged(file.damage.length);
        } else {
            state.textContent = t.fileState[file.state];
        }
        item.append(' ', state);
        if (file.damage.length > 0) {
            const where = element('ul', 'damage');
            for (const entry of file.damage) {
                where.append(element('li', null, t.damageAt(entry, t.damageCode[entry.code] || entry.code)));
            }
            item.append(where);
        }
        return item;
    }

    function logPart(cut, t) {
        const part = element('div', 'log');
        const heading = element('h3', null, t.messages);
        heading.id = `log-${cut.id}`;
        part.append(heading);
        if (cut.log.length === 0) {
            part.append(element('p', 'quiet', t.noMessages));
            return part;
        }
        const messages = element('pre', 'messages folded');
        messages.dataset.testid = 'messages';
        messages.lang = 'ja';
        messages.tabIndex = 0;
        messages.setAttribute('role', 'region');
        // Each image's log a region of its own name: the heading and the image's.
        messages.setAttribute('aria-labelledby', `${heading.id} name-${cut.id}`);
        let text = '';
        for (const piece of cut.log) {
            const decoded = shiftJis.decode(piece.bytes);
            const span = element('span', piece.stream, decoded);
            messages.append(span);
            text += decoded;
        }
        part.append(messages);
        const lines = text.split('\n').filter((line, i, all) => line !== '' || i < all.length - 1).length;
        if (lines > FoldLogOver) {
            const toggle = element('button', 'secondary small', t.showLog(lines));
            toggle.type = 'button';
            toggle.setAttribute('aria-expanded', 'false');
            toggle.addEventListener('click', () => {
                const open = messages.classList.toggle('folded') === false;
                toggle.setAttribute('aria-expanded', String(open));
                toggle.textContent = open ? t.hideLog : t.showLog(lines);
            });
            part.append(toggle);
        } else {
            messages.classList.remove('folded');
        }
        return part;
    }

    // The section of `result`: { id, name, run, phase, cut: { status, log,
    // files } or null, inspection: { report } | { error } | { missing } or
    // null, urls, error, cancelled }.
    function resultSection(result, view) {
        const { t } = view;
        const section = element('section', 'result');
        section.dataset.testid = 'result';
        section.dataset.name = result.name;
        const heading = element('h2', null, result.name);
        heading.id = `name-${result.id}`;
        section.append(heading);

        const status = element('p', 'status');
        status.dataset.testid = 'status';
        status.dataset.run = result.run === null ? '' : String(result.run);
        status.dataset.exit = result.cut ? String(result.cut.status) : '';
        status.classList.toggle('failed', Boolean(result.error || (result.cut && result.cut.status !== 0)));
        status.textContent = statusText(result, t);
        section.append(status);
        if (result.cut === null) {
            return section;
        }

        const report = result.inspection && result.inspection.report ? result.inspection.report : null;
        const files = fileStates(result.cut, report);
        const outcome = element('div', 'outcome');
        if (report) {
            outcome.append(element('p', 'recognised', recognisedSentence(report, t)));
        }
        const known = result.inspection !== null;
        const sentence = element('p', 'outcome-sentence', known ? outcomeSentence(files, t)
            : files.length === 0 ? t.noFilesCut : t.filesCutCount(files.length));
        sentence.dataset.testid = 'outcome';
        outcome.append(sentence);
        if (result.urls.zip !== null) {
            const zip = element('a', 'button primary', t.zip(result.urls.zipName));
            zip.dataset.testid = 'zip';
            zip.href = result.urls.zip;
            zip.download = result.urls.zipName;
            const line = element('p');
            line.append(zip);
            outcome.append(line);
        }
        section.append(outcome);

        if (files.length > 0) {
            section.append(element('h3', null, t.files));
            const list = element('ul', 'files');
            files.forEach((file) => list.append(fileItem(file, result, t, known)));
            section.append(list);
        }
        section.append(logPart({ ...result.cut, id: result.id }, t));

        const reportPart = element('div', 'report');
        reportPart.append(element('h3', 'report-heading', t.report));
        const inspection = result.inspection;
        if (inspection === null) {
            reportPart.append(element('p', 'quiet', t.inspecting));
        } else if (inspection.missing) {
            reportPart.append(element('p', 'explanation', t.noInspector));
        } else if (inspection.error) {
            reportPart.append(element('p', 'explanation', t.inspectorFailed(inspection.error)));
        } else {
            renderReport(reportPart, inspection.report, { ...view, idPrefix: result.id, image: result.bytes });
        }
        section.append(reportPart);
        return section;
    }

    root.resultSection = resultSection;
    root.fileStates = fileStates;
})(this);
