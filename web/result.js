// One image's result on the page: a section that leads with the outcome (the
// image, the disks recognised, the files cut, one button for all of them and
// a sentence on whether everything came out whole), then each file with its
// state; tolvcut's log, folded to a few lines, and d88info's report in one
// "Details" fold under them.
(function (root) {
    'use strict';

    const shiftJis = new TextDecoder('shift_jis');
    // A log of more lines than this is folded to its first four (style.css:
    // .messages.folded) until opened.
    const FoldLogOver = 6;

    // The line above the outcome: only what neither the activity line nor the
    // outcome says, that tolvcut ended with an error or the page could not
    // run the programs, or that the image was not begun; else it is empty.
    function statusText(result, t) {
        if (result.error) {
            return t.crashed(result.name, result.error);
        }
        if (result.cancelled && result.cut === null) {
            return t.stoppedHere(result.name);
        }
        if (result.cut !== null && result.cut.status !== 0) {
            return t.failed(result.name);
        }
        return '';
    }

    // A file's state is null until d88info's report is in.
    // failed: the files tolvcut warns hold bytes of failed reads (failedReads).
    function fileItem(file, result, t, failed = new Map()) {
        const known = file.state !== null;
        const item = element('li', known ? 'file state-' + file.state : 'file');
        item.dataset.testid = 'file';
        item.dataset.name = file.name;
        item.dataset.bytes = String(file.bytes);
        if (known) {
            item.dataset.state = file.state;
            // Records, not entries: a record with two faults is one.
            item.dataset.damagedRecords = String(damagedRecordCount(file.damage) || file.failedReads || 0);
        }
        if (file.origin) {
            item.dataset.disk = String(file.origin.index);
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
        const hashes = fileHashes(file, result);
        if (!known) {
            if (hashes !== null) {
                item.append(' ', hashPart(hashes, t, 'file-hash'));
            }
            return item;
        }
        item.append(' ', element('span', 'state', fileStateWords(file, t)));
        // The disk it comes from heads its group; the item says only the
        // later disks that should have held it and do not.
        if (file.origin && file.notOn.length > 0) {
            item.append(' ', element('span', 'origin', t.notOnDisks(file.notOn.map((disk) => t.diskAt(disk.index)))));
        }
        if (hashes !== null) {
            item.append(' ', hashPart(hashes, t, 'file-hash'));
        }
        if (failed.has(file.name)) {
            const warning = element('p', 'failed-read', t.failedRead(failed.get(file.name)));
            warning.dataset.testid = 'failed-read';
            item.append(warning);
        }
        if (file.damage.length > 0) {
            const where = element('ul', 'damage');
            const report = result.inspection && result.inspection.report ? result.inspection.report : null;
            for (const line of damagedRecordLines(file.damage, report, t)) {
                const record = element('li', null, line);
                record.dataset.testid = 'damaged-record';
                where.append(record);
            }
            item.append(where);
        }
        return item;
    }

    // The files under the disk each comes from, a heading a disk in the
    // disks' order ("From disk 4 (title 2, disk A)"), so that the origin is
    // said once for all of them; one list without heading where d88info's
    // report gives no origin (not yet in, or not run), the files it gives
    // none for last.
    function fileGroups(files, result, t, failed) {
        const byDisk = new Map();
        for (const file of files) {
            const key = file.origin ? file.origin.index : null;
            byDisk.set(key, [...(byDisk.get(key) || []), file]);
        }
        const keys = [...byDisk.keys()].sort((a, b) => (a === null) - (b === null) || a - b);
        const parts = [];
        for (const key of keys) {
            const members = byDisk.get(key);
            if (key !== null) {
                const { origin } = members[0];
                const place = origin.title === null || origin.title === undefined ? null : t.diskPlace(origin.title, origin.disk);
                const heading = element('h4', 'file-group', t.filesFromDisk(origin.index, place));
                heading.dataset.testid = 'file-group';
                heading.dataset.disk = String(origin.index);
                parts.push(heading);
            }
            const list = element('ul', 'files');
            members.forEach((file) => list.append(fileItem(file, result, t, failed)));
            parts.push(list);
        }
        return parts;
    }

    // A program's log, folded to a few lines where it is long: `log` its
    // pieces as runProgram gives them; `how` the heading's id and text, the
    // id of what else names the log, the text where it is empty, the
    // decoder and the language of what the program prints, and the log's
    // test id.
    function messagesPart(log, how, t) {
        const part = element('div', 'log');
        const heading = element('h3', null, how.heading);
        heading.id = how.id;
        part.append(heading);
        if (log.length === 0) {
            part.append(element('p', 'quiet', how.empty));
            return part;
        }
        const messages = element('pre', 'messages folded');
        messages.dataset.testid = how.testid;
        messages.lang = how.lang;
        messages.tabIndex = 0;
        messages.setAttribute('role', 'region');
        // Each log a region of its own name: the heading and what it is of.
        messages.setAttribute('aria-labelledby', `${heading.id} ${how.of}`);
        let text = '';
        for (const piece of log) {
            const decoded = how.decoder.decode(piece.bytes);
            if (how.meaning) {
                appendWithMeanings(messages, piece.stream, decoded, how.meaning);
            } else {
                messages.append(element('span', piece.stream, decoded));
            }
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

    // A piece of a log a line at a time, each line its meaning after it
    // (where `meaning` knows it), the line's own text left as it was.
    function appendWithMeanings(messages, stream, decoded, meaning) {
        for (const line of decoded.split(/(?<=\n)/)) {
            const said = meaning(line.replace(/\r?\n$/, ''));
            if (said === null) {
                messages.append(element('span', stream, line));
                continue;
            }
            const end = line.endsWith('\n') ? line.length - 1 : line.length;
            const note = element('span', 'meaning', ` \u2192 ${said}`);
            note.lang = 'en';
            messages.append(element('span', stream, line.slice(0, end)), note, element('span', stream, line.slice(end)));
        }
    }

    // tolvcut's messages: Japanese, in Shift_JIS; in the English page each
    // line with its meaning beside it.
    function logPart(cut, t, language) {
        return messagesPart(cut.log, {
            id: `log-${cut.id}`, heading: t.messages, of: `name-${cut.id}`, empty: t.noMessages, decoder: shiftJis, lang: 'ja',
            testid: 'messages', meaning: language === 'en' ? logLineMeaning : null,
        }, t);
    }

    // The section of `result`: { id, name, run, file, cut: { status, log,
    // files } or null, inspection: { report, text } | { error } | { missing }
    // or null, urls, error, cancelled }.
    function resultSection(result, view) {
        const { t } = view;
        const section = element('section', 'result');
        section.dataset.testid = 'result';
        section.dataset.name = result.name;
        const heading = element('h2', null, result.label || result.name);
        heading.id = `name-${result.id}`;
        section.append(heading);

        const status = element('p', 'status');
        status.dataset.testid = 'status';
        status.dataset.run = result.run === null ? '' : String(result.run);
        status.dataset.exit = result.cut ? String(result.cut.status) : '';
        status.classList.toggle('failed', Boolean(result.error || (result.cut && result.cut.status !== 0)));
        status.textContent = statusText(result, t);
        status.hidden = status.textContent === '';
        section.append(status);
        if (result.cut === null) {
            return section;
        }

        // What the image is and whether its files can be trusted, then the
        // disks, then the one button for every file.
        const said = imageVerdict(result, t);
        const report = result.inspection && result.inspection.report ? result.inspection.report : null;
        const files = said.files;
        const outcome = element('div', 'outcome verdict-' + said.verdict);
        outcome.dataset.verdict = said.verdict;
        const sentence = element('p', 'outcome-sentence', said.sentences.join(t.join));
        sentence.dataset.testid = 'outcome';
        outcome.append(sentence);
        const step = nextStepPart(said, result, view);
        if (step !== null) {
            outcome.append(step);
        }
        if (report && said.verdict !== 'not-d88') {
            outcome.append(element('p', 'recognised', recognisedSentence(report, t)));
        }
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
        const matches = matchesPart(result, t);
        if (matches !== null) {
            section.append(matches);
        }

        const hashes = imageHashes(result);
        if (files.length > 0 || hashes !== null) {
            section.append(element('h3', null, t.files));
        }
        if (hashes !== null) {
            const line = element('p', 'image-hashes', `${result.name}: ${t.bytes(result.file.size)} `);
            line.append(hashPart(hashes, t, 'image-hash'));
            section.append(line);
        }
        if (files.length > 0) {
            section.append(...fileGroups(files, result, t, failedReads(result.cut)));
        }
        // What only a closer look needs, in one fold under the answer.
        const details = element('details', 'image-details');
        details.dataset.testid = 'details';
        details.open = Boolean(view.detailsOpen);
        details.append(element('summary', null, t.details));
        section.append(details);
        details.append(logPart({ ...result.cut, id: result.id }, t, view.language));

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
            renderReport(reportPart, inspection.report, { ...view, idPrefix: result.id, image: result.file });
        }
        details.append(reportPart);
        return section;
    }

    root.resultSection = resultSection;
    root.messagesPart = messagesPart;
})(this);
