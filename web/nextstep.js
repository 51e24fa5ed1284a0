// What to do next, where the verdict on an image is not "all complete": a
// damaged dump is dumped again and the two merged (with a control that opens
// the file chooser with "compare" set, the image kept as the first of the
// two); an incomplete one names what it lacks. Every fact is the verdict's
// (verdict.js): this only says what follows from it.
(function (root) {
    'use strict';

    // The names of `files` in runs of names that follow one another in the
    // list (`at`, their places in it).
    function consecutiveRuns(files) {
        const runs = [];
        for (const file of files) {
            const last = runs[runs.length - 1];
            if (last !== undefined && last.end + 1 === file.at) {
                last.names.push(file.name);
                last.end = file.at;
            } else {
                runs.push({ names: [file.name], end: file.at });
            }
        }
        return runs.map(({ names }) => names);
    }

    // The names of `files` in runs: "MUS202 to MUS210" for names that follow
    // one another in the list, each name alone otherwise.
    const nameRuns = (files, t) => consecutiveRuns(files)
        .map((names) => (names.length > 2 ? t.nextStep.nameRun(names[0], names[names.length - 1]) : names.join(t.listSeparator)));

    // The same, each part a name or a run, for a list said with "and".
    const nameParts = (files, t) => consecutiveRuns(files)
        .flatMap((names) => (names.length > 2 ? [t.nextStep.nameRun(names[0], names[names.length - 1])] : names));

    // The game disks the image lacks of the titles it holds (d88info's
    // `absent`), in words: "Title 2's disk B is not in this file: MUS202 to
    // MUS210 are missing, and MUS200 and MUS201 are title 1's." The folder's
    // files of those names are another title's copies.
    function absentSentences(report, t) {
        return ((report && report.absent) || []).map((disk) => {
            const files = disk.files.map((file, at) => ({ ...file, at }));
            const byTitle = new Map();
            for (const file of files.filter((each) => each.from)) {
                byTitle.set(file.from.title, [...(byTitle.get(file.from.title) || []), file]);
            }
            const group = (held) => ({ names: nameParts(held, t), count: held.length });
            const others = [...byTitle].map(([title, held]) => ({ title, ...group(held) }));
            return t.nextStep.absent(disk.title, disk.disk, group(files.filter((file) => !file.from)), others);
        });
    }

    // What an incomplete dump lacks, in words: the files missing, by the
    // disk whose plan names them, and the files cut short.
    function missingSentences(files, t) {
        const placed = files.map((file, at) => ({ ...file, at }));
        const sentences = [];
        const byDisk = new Map();
        for (const file of placed.filter((each) => each.state === 'missing')) {
            const place = file.origin && file.origin.title !== null && file.origin.title !== undefined
                ? t.diskPlace(file.origin.title, file.origin.disk) : null;
            byDisk.set(place, [...(byDisk.get(place) || []), file]);
        }
        for (const [place, missing] of byDisk) {
            sentences.push(t.nextStep.missing(nameRuns(missing, t), missing.length, place));
        }
        const short = placed.filter((each) => each.state === 'short');
        if (short.length > 0) {
            sentences.push(t.nextStep.short(nameRuns(short, t)));
        }
        return sentences;
    }

    // The titles whose disks the image holds, in the order of their first
    // disk, where a name one title's disk writes was replaced by another's:
    // tolvcut's folder then holds only the later title's copy of it.
    function sharedTitles(said, result) {
        const report = result.inspection && result.inspection.report;
        const replaced = said.files.some((file) => file.origin && file.replaced.some((copy) => copy.title !== file.origin.title));
        if (!report || !replaced) {
            return [];
        }
        return [...new Set(report.disks.filter((disk) => disk.tolvcut && disk.tolvcut.recognised).map((disk) => disk.tolvcut.title))];
    }

    // A button for each title: tolvcut run on that title's disks alone
    // (view.cutTitle), then the zip of what it cuts to download.
    function titlesPart(titles, result, view) {
        const { t } = view;
        const part = element('div', 'titles');
        part.dataset.testid = 'titles';
        part.append(element('p', null, t.nextStep.titles(titles)));
        const line = element('p');
        const zipLink = (title, zip) => {
            const link = element('a', 'button secondary', t.nextStep.titleZip(title, zip.name));
            link.dataset.testid = 'title-zip';
            link.dataset.title = String(title);
            link.href = zip.url;
            link.download = zip.name;
            return link;
        };
        for (const title of titles) {
            if (result.titleZips && result.titleZips.has(title)) {
                line.append(zipLink(title, result.titleZips.get(title)), ' ');
                continue;
            }
            const button = element('button', 'secondary', t.nextStep.cutTitle(title));
            button.type = 'button';
            button.dataset.testid = 'cut-title';
            button.dataset.title = String(title);
            button.addEventListener('click', async () => {
                button.disabled = true;
                button.textContent = t.nextStep.cuttingTitle(title);
                try {
                    button.replaceWith(zipLink(title, await view.cutTitle(result, title)));
                } catch (error) {
                    button.replaceWith(element('span', 'explanation', t.crashed(result.name, String((error && error.message) || error))));
                }
            });
            line.append(button, ' ');
        }
        part.append(line);
        return part;
    }

    // The next step of `said` (an imageVerdict) for `result`, or null where
    // there is none. view.compareWith(result) opens the file chooser.
    function nextStepPart(said, result, view) {
        const { t } = view;
        const part = element('div', 'next-step');
        part.dataset.testid = 'next-step';
        part.dataset.step = said.verdict;
        const titles = view.cutTitle ? sharedTitles(said, result) : [];
        const absent = said.verdict === 'complete' ? absentSentences(result.inspection && result.inspection.report, t) : [];
        if (said.verdict === 'incomplete' || said.verdict === 'truncated') {
            const sentences = [...missingSentences(said.files, t), ...absentSentences(result.inspection && result.inspection.report, t)];
            part.append(element('p', null, [...sentences, t.nextStep.dumpAgain].join(t.join)));
        } else if (said.verdict === 'damaged') {
            part.append(element('p', null, t.nextStep.damaged));
        } else if (absent.length > 0) {
            // Every file it gives is whole, but a title it holds has game
            // disks it does not: the dump is not the whole game.
            part.dataset.step = 'absent';
            part.append(element('p', null, [...absent, t.nextStep.dumpAbsent].join(t.join)));
        } else if (titles.length > 1) {
            part.dataset.step = 'titles';
        } else {
            return null;
        }
        if (titles.length > 1) {
            part.append(titlesPart(titles, result, view));
        }
        if (said.verdict === 'damaged' && view.compareWith) {
            const button = element('button', 'secondary', t.nextStep.compareWith(result.name));
            button.type = 'button';
            button.dataset.testid = 'compare-with';
            button.addEventListener('click', () => view.compareWith(result));
            part.append(button);
        }
        return part;
    }

    root.nextStepPart = nextStepPart;
    root.absentSentences = absentSentences;
})(this);
