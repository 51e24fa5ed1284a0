// The page: takes images from the file chooser or a drop, runs tolvcut and
// d88info on each (programs.js: in workers where the browser allows them)
// and shows each image's result (result.js), the maps drawn last. Files
// chosen together are a batch, handled in turn; a new batch clears every part
// of the last one. With "compare" chosen, two files are first compared
// (compare.js), then merged (merge.js): the merged image is handled first, as
// any image. Everything stays in this page; nothing is sent.
(function () {
    'use strict';

    const byId = (id) => document.getElementById(id);
    const activity = byId('activity');
    const announcement = byId('announce');
    const phaseLine = byId('phase');
    const progressRow = byId('progress-row');
    const progress = byId('progress');
    const cancelButton = byId('cancel');
    const results = byId('results');
    const everything = byId('download-everything');
    const overview = byId('overview');
    const input = document.querySelector('input[type=file]');
    const compareChoice = byId('compare');
    const tooltip = byId('tooltip');
    const programs = new Programs();
    const Phases = ['reading', 'cutting', 'inspecting', 'drawing'];
    const AllImagesZip = 'tolvcut.zip';

    const state = {
        language: preferredLanguage(navigator),
        runs: 0,          // files handled since the page opened
        maps: 0,          // files whose maps are drawn (or will not be)
        batch: null,      // the last batch: see handleBatch
        kept: null,       // the image a new dump is to be compared with
        lists: [],        // the catalogues of verified dumps the images are checked against
        nextId: 1,
    };
    let queue = Promise.resolve();

    const t = () => Texts[state.language];
    const view = () => ({ t: t(), language: state.language, tooltip, colours: mapColours(), compareWith, cutTitle });

    // One title's files apart: tolvcut, and d88info for report.txt, run on an
    // image of that title's disks alone (each disk of a D88 file stands on
    // its own, its track offsets counted from its header), and the zip of
    // what they give. Returns { name, url }.
    async function cutTitle(result, title) {
        result.titleZips = result.titleZips || new Map();
        if (result.titleZips.has(title)) {
            return result.titleZips.get(title);
        }
        const disks = result.inspection.report.disks.filter((disk) => disk.tolvcut && disk.tolvcut.recognised && disk.tolvcut.title === title);
        const base = zipName(result.name).slice(0, -'.zip'.length);
        const name = `${base}-title${title}.d88`;
        const file = new File(disks.map((disk) => result.file.slice(disk.offset, disk.offset + disk.bytesPresent)), name);
        const image = { name, file };
        const part = { name, file, cut: null, inspection: null, cancelled: false, error: null };
        await programs.run('cut', { image }, (piece) => {
            part.cut = { status: piece.status, log: piece.log, files: piece.files };
        });
        await hashCut(image, part.cut);
        let byIndex = null;
        await programs.run('inspect', { image }, (piece) => {
            if (piece.part === 'report') {
                part.inspection = piece;
                byIndex = piece.report ? new Map(piece.report.disks.map((disk) => [disk.index, disk])) : null;
            } else if (piece.part === 'records' && byIndex !== null) {
                byIndex.get(piece.disk).tracks.forEach((track, i) => {
                    track.sectors = piece.sectors[i];
                });
            }
        });
        if (part.inspection && part.inspection.report) {
            await programs.run('describe', { image }, (piece) => {
                part.inspection.text = piece.text;
            });
        }
        const zip = { name: zipName(name), url: blobUrl(fflate.zipSync(zipEntries(part))) };
        result.titleZips.set(title, zip);
        return zip;
    }

    // The hashes of the image and of each file cut from it, into `cut`.
    function hashCut(image, cut) {
        return programs.run('hash', { image, files: cut.files.map((file) => file.bytes) }, (part) => {
            cut.hashes = { image: part.image, files: part.files };
        });
    }

    // "Compare with a new dump": "compare" set and the file chooser opened,
    // the image kept to be the first of the two; one file chosen then is
    // compared with it.
    function compareWith(result) {
        state.kept = result.file;
        compareChoice.checked = true;
        input.click();
    }

    // The files chosen, after the kept image where one file comes with
    // "compare" set.
    function withKept(fileList) {
        const files = [...(fileList || [])];
        const kept = state.kept;
        state.kept = null;
        return kept && compareChoice.checked && files.filter((file) => !isList(file)).length === 1 ? [kept, ...files] : files;
    }

    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

    // The zip of an image: its name without the extension; the second image
    // of one name in a batch `disk (2).zip`, and so on.
    function zipName(name, copy = 1) {
        const dot = name.lastIndexOf('.');
        return (dot > 0 ? name.slice(0, dot) : name) + (copy > 1 ? ` (${copy})` : '') + '.zip';
    }

    function blobUrl(bytes) {
        return URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    }

    // A link for each file; the zip is made by zipResult, as the states it
    // reports change.
    function downloads(zip, files) {
        return { each: files.map((file) => blobUrl(file.bytes)), zip: null, zipName: zip };
    }

    // What goes into an image's zip: its files and report.txt, which says
    // what the page says of them.
    function zipEntries(result) {
        const words = t();
        const said = imageVerdict(result, words);
        const report = result.inspection && result.inspection.report;
        const recognised = report && said.verdict !== 'not-d88' ? recognisedSentence(report, words) : null;
        const entries = Object.fromEntries(result.cut.files.map((file) => [file.name, file.bytes]));
        entries[ReportName] = reportText(result, said, recognised, words);
        return entries;
    }

    // The image's zip made anew for what is known of it now: its files, each
    // with its state in report.txt. None where tolvcut wrote no file.
    function zipResult(result) {
        if (result.urls === null) {
            return;
        }
        if (result.urls.zip !== null) {
            URL.revokeObjectURL(result.urls.zip);
        }
        result.urls.zip = result.cut.files.length > 0 ? blobUrl(fflate.zipSync(zipEntries(result))) : null;
    }

    // The zip made anew and its button pointed at it, the section as it is.
    function refreshZip(result) {
        zipResult(result);
        const link = result.section && result.section.querySelector('[data-testid=zip]');
        if (link !== null && result.urls.zip !== null) {
            link.href = result.urls.zip;
        }
    }

    // One zip for every image of the batch, a folder each, named as the
    // image's own zip (with a number where two would share a name); an image
    // without files has its report.txt alone.
    function zipOfAll(batchResults) {
        const folders = {};
        for (const result of batchResults) {
            if (!result.cut) {
                continue;
            }
            const base = zipName(result.name).slice(0, -'.zip'.length);
            let folder = base;
            for (let n = 2; folder in folders; ++n) {
                folder = `${base} (${n})`;
            }
            folders[folder] = zipEntries(result);
        }
        return batchResults.some((result) => result.cut && result.cut.files.length > 0) ? blobUrl(fflate.zipSync(folders)) : null;
    }

    function revokeZipOfAll(batch) {
        if (batch.zipAll) {
            URL.revokeObjectURL(batch.zipAll);
            batch.zipAll = null;
        }
    }

    // Everything of the last batch goes: its sections, its downloads.
    function reset() {
        const batch = state.batch;
        if (batch !== null) {
            for (const result of batch.results) {
                if (result.urls !== null) {
                    [...result.urls.each, result.urls.zip].filter(Boolean).forEach((url) => URL.revokeObjectURL(url));
                }
                for (const zip of (result.titleZips || new Map()).values()) {
                    URL.revokeObjectURL(zip.url);
                }
            }
            revokeZipOfAll(batch);
            if (batch.merge !== null && batch.merge.url !== null) {
                URL.revokeObjectURL(batch.merge.url);
            }
        }
        results.replaceChildren();
        overview.replaceChildren();
        overview.hidden = true;
        everything.hidden = true;
        const link = everything.querySelector('a');
        link.removeAttribute('href');
        link.removeAttribute('download');
        link.textContent = '';
        tooltip.hidden = true;
        announcement.textContent = '';
    }

    // The answer for each image of the batch, said to a screen reader once
    // the batch is done: "sample.d88: all 17 files complete".
    function announceResults(batch) {
        const words = t();
        announcement.textContent = batch.results.map((result) => {
            const said = imageVerdict(result, words);
            return said.verdict === 'complete' ? words.announceComplete(result.name, said.files.length)
                : words.announce(result.name, words.verdictName[said.verdict] || said.verdict);
        }).join(words.listSeparator);
    }

    function renderActivity() {
        const words = t();
        const batch = state.batch;
        activity.dataset.run = String(state.runs);
        activity.dataset.maps = String(state.maps);
        const busy = batch !== null && !batch.done;
        activity.dataset.busy = String(busy);
        activity.dataset.phase = busy ? batch.phase : '';
        activity.dataset.programs = programs.mode || '';
        progressRow.hidden = !(busy && programs.watchable);
        if (batch === null) {
            phaseLine.textContent = words.noFileYet;
        } else if (busy) {
            const file = batch.files[batch.index];
            phaseLine.textContent = words.working(file.name, words.phases[batch.phase],
                words.place(batch.index + 1, batch.files.length));
            progress.max = batch.files.length * Phases.length;
            progress.value = batch.index * Phases.length + Math.max(0, Phases.indexOf(batch.phase));
        } else if (batch.cancelled) {
            const left = batch.files.length - batch.results.length;
            const name = batch.results.length > 0 ? batch.results[batch.results.length - 1].name
                : batch.files.map((file) => file.name).join(', ');
            phaseLine.textContent = words.cancelled(name) + (left > 0 ? words.join + words.notHandled(left) : '');
        } else {
            phaseLine.textContent = words.allDone(batch.results.length);
        }
    }

    function renderEverything() {
        const batch = state.batch;
        const link = everything.querySelector('a');
        everything.hidden = !(batch && batch.zipAll);
        if (batch && batch.zipAll) {
            link.href = batch.zipAll;
            link.download = AllImagesZip;
            link.textContent = t().zipAll(AllImagesZip);
        }
    }

    // The section of `result`, made anew in place of its last one, with its
    // zip and its row of the overview; its maps drawn when its records are in.
    function renderResult(result) {
        zipResult(result);
        const before = result.section && result.section.querySelector('[data-testid=details]');
        const section = resultSection(result, { ...view(), detailsOpen: before !== null && before !== undefined && before.open });
        section.id = `result-${result.id}`;
        if (result.section && result.section.isConnected) {
            result.section.replaceWith(section);
        } else {
            results.append(section);
            // A merge leads with the merged image: the comparison of the
            // two dumps follows its result.
            const batch = state.batch;
            if (batch !== null && batch.comparisonSection && !batch.comparisonSection.isConnected) {
                results.append(batch.comparisonSection);
            }
        }
        result.section = section;
        renderOverview();
        return section;
    }

    // A batch of several images: a table at the top, a row each.
    function renderOverview() {
        const batch = state.batch;
        if (batch === null || batch.files.length < 2) {
            return;
        }
        const words = t();
        const rows = batch.results.map((result) => ({
            name: result.name, label: result.label, target: `result-${result.id}`, said: imageVerdict(result, words),
        }));
        overview.replaceChildren(overviewTable(rows, words));
        overview.hidden = false;
    }

    async function drawResultMaps(result, goOn = () => true) {
        const report = result.inspection && result.inspection.report;
        if (!report) {
            return;
        }
        const section = result.section;
        await drawMaps(section, report, { ...view(), idPrefix: result.id, image: result.file, imageName: result.name },
            () => goOn() && section.isConnected && result.section === section);
    }

    function renderTexts() {
        const words = t();
        document.documentElement.lang = state.language;
        document.title = words.pageTitle;
        for (const node of document.querySelectorAll('[data-text]')) {
            node.textContent = words[node.dataset.text];
        }
        for (const button of document.querySelectorAll('[data-language]')) {
            button.setAttribute('aria-pressed', String(button.dataset.language === state.language));
        }
    }

    // Between the steps of a file: a cancel asked for stops the batch here
    // (a program under way the cancel stops itself).
    async function setPhase(batch, phase) {
        if (batch.cancelRequested) {
            throw new Cancelled();
        }
        batch.phase = phase;
        renderActivity();
        // In the page's own thread the programs hold it while they run:
        // let the line say what comes before they take it.
        if (!programs.watchable) {
            await nextFrame();
        }
    }

    async function handleFile(batch, file) {
        // The file goes to the programs as it is, a handle the workers read
        // for themselves: the page's thread never copies its bytes.
        // Two images of one name in a batch are told apart by a number after
        // the second's name: its heading, its row, its zip.
        const name = imageName(file.name);
        const copy = batch.results.filter((earlier) => earlier.name === name).length + 1;
        const result = {
            id: `r${state.nextId++}`, name, copy, label: copy > 1 ? `${name} (${copy})` : name, run: null, file,
            cut: null, inspection: null, urls: null, error: null, cancelled: false, section: null,
        };
        batch.results.push(result);
        renderResult(result);
        try {
            await setPhase(batch, 'reading');
            const image = { name: result.name, file };

            // tolvcut and d88info at once where each has a worker; the
            // outcome shows when tolvcut is done, the report when d88info is.
            await setPhase(batch, 'cutting');
            let byIndex = null;
            const cutting = programs.run('cut', { image }, (part) => {
                result.cut = { status: part.status, log: part.log, files: part.files };
                result.urls = downloads(zipName(result.name, result.copy), part.files);
            }).then(() => {
                renderResult(result);
                if (batch.phase === 'cutting') {
                    batch.phase = 'inspecting';
                    renderActivity();
                }
            });
            // The hashes after the cut, in tolvcut's worker while d88info works.
            const hashing = cutting.then(() => hashCut(image, result.cut));
            if (!programs.watchable) {
                await cutting;
                await setPhase(batch, 'inspecting');
            }
            // d88info's text report, for report.txt: where there are workers,
            // made while the page draws the report; else after it.
            const describe = () => programs.run('describe', { image }, (part) => {
                result.inspection.text = part.text;
            });
            let describing = null;
            const inspecting = programs.run('inspect', { image }, (part) => {
                if (part.part === 'report') {
                    result.inspection = part;
                    if (part.report) {
                        byIndex = new Map(part.report.disks.map((disk) => [disk.index, disk]));
                    }
                } else if (part.part === 'records') {
                    byIndex.get(part.disk).tracks.forEach((track, i) => {
                        track.sectors = part.sectors[i];
                    });
                }
            }).then(() => {
                if (programs.watchable && result.inspection.report) {
                    describing = describe();
                }
            });
            await Promise.all([cutting, hashing, inspecting]);
            if (batch.lists.length > 0 && result.inspection.report) {
                // d88info's worker takes one job at a time: the text report first.
                await describing;
                await matchLists(result, batch.lists);
            }
            result.run = state.runs + 1;
            renderResult(result);
            state.runs += 1;
            await setPhase(batch, 'drawing');
            await drawResultMaps(result, () => !batch.cancelRequested);
            if (batch.cancelRequested) {
                throw new Cancelled();
            }
            if (result.inspection.report) {
                await (describing || describe());
                refreshZip(result);
            }
        } catch (error) {
            if (error instanceof Cancelled) {
                result.cancelled = true;
                batch.cancelled = true;
            } else {
                result.error = String((error && error.message) || error);
            }
            if (result.run === null) {
                result.run = state.runs + 1;
                state.runs += 1;
            }
            renderResult(result);
        }
        state.maps = state.runs;
        renderActivity();
    }

    // The image checked against the lists given beside it, as d88info's
    // --match does: the page hashes the whole file and each disk (its bytes
    // as d88info's JSON places them) for d88info, whose WebAssembly build
    // does not hash.
    async function matchLists(result, lists) {
        const ranges = result.inspection.report.disks.map((disk) => ({ offset: disk.offset, length: disk.bytesPresent }));
        const given = lists.map((file) => ({ name: file.name, file }));
        try {
            await programs.run('match', { image: { name: result.name, file: result.file }, lists: given, ranges }, (part) => {
                result.matches = part;
            });
        } catch (error) {
            // What went wrong with the lists is said with them; the image's result stands.
            if (error instanceof Cancelled) {
                throw error;
            }
            result.matches = { error: String((error && error.message) || error) };
        }
    }

    async function handleComparison(batch) {
        let answer;
        const names = batch.files.map((file) => imageName(file.name));
        try {
            await setPhase(batch, 'reading');
            const images = batch.files.map((file) => ({ name: imageName(file.name), file }));
            await setPhase(batch, 'comparing');
            await programs.run('compare', { images }, (part) => {
                answer = part;
            });
        } catch (error) {
            if (error instanceof Cancelled) {
                batch.cancelled = true;
                return;
            }
            answer = { error: String((error && error.message) || error) };
        }
        batch.comparison = { names, answer };
        batch.comparisonSection = comparisonSection(batch.comparison, view());
    }

    // The two dumps merged by d88merge, its section after the comparison's.
    // Returns the merged image, a file of its own, or null where none was
    // written.
    async function handleMerge(batch) {
        let answer;
        try {
            await setPhase(batch, 'merging');
            const images = batch.files.map((file) => ({ name: imageName(file.name), file }));
            await programs.run('merge', { images }, (part) => {
                answer = part;
            });
        } catch (error) {
            if (error instanceof Cancelled) {
                batch.cancelled = true;
                return null;
            }
            answer = { error: String((error && error.message) || error) };
        }
        const written = ['clean', 'not-clean'].includes(mergeOutcome(answer));
        batch.merge = { answer, url: written ? URL.createObjectURL(answer.image) : null };
        results.append(mergeSection(batch.merge, view()));
        return written ? answer.image : null;
    }

    async function handleBatch(files, compare, lists) {
        reset();
        // files: as chosen, after the merged image where two were merged;
        // results: one a file begun; comparison: { names, answer } with
        // "compare"; merge: { answer, url } after it (merge.js); zipAll: the
        // URL of the zip of all; index,
        // phase: where the batch is; done; cancelRequested: the Cancel button
        // was pressed; cancelled: the batch stopped for it.
        const batch = {
            files, lists, results: [], comparison: null, merge: null, zipAll: null, index: 0, phase: 'reading', done: false,
            cancelRequested: false, cancelled: false,
        };
        state.batch = batch;
        renderActivity();
        await programs.start();
        renderActivity();
        if (compare && files.length === 2) {
            await handleComparison(batch);
            const merged = batch.cancelled ? null : await handleMerge(batch);
            if (merged !== null) {
                batch.files = [merged, ...files];
            } else if (batch.comparisonSection) {
                results.append(batch.comparisonSection);
            }
        } else if (compare) {
            const note = document.createElement('p');
            note.className = 'explanation';
            note.textContent = t().compareNeedsTwo;
            results.append(note);
        }
        for (let i = 0; i < batch.files.length && !batch.cancelled; ++i) {
            batch.index = i;
            await handleFile(batch, batch.files[i]);
        }
        if (!batch.cancelled && batch.results.length > 1 && batch.merge === null) {
            batch.zipAll = zipOfAll(batch.results);
        }
        batch.done = true;
        renderEverything();
        renderActivity();
        if (!batch.cancelled) {
            announceResults(batch);
        }
    }

    // A catalogue of verified dumps, not an image: the XML of ROM managers
    // (.dat) or of software lists (.xml).
    const isList = (file) => /\.(xml|dat)$/i.test(file.name);

    // Batches in the order they come; each starts when the last one ends.
    // The lists last given, beside images or alone, check every image from
    // then on, until other lists are given.
    function take(fileList) {
        const given = [...(fileList || [])];
        const files = given.filter((file) => !isList(file));
        const lists = given.filter(isList);
        if (lists.length > 0) {
            state.lists = lists;
        }
        if (files.length === 0) {
            if (lists.length > 0) {
                phaseLine.textContent = t().listsKept(lists.map((list) => list.name));
            }
            return;
        }
        const compare = compareChoice.checked;
        const checkWith = state.lists;
        queue = queue.then(() => handleBatch(files, compare, checkWith)).catch((error) => {
            // What went wrong in the page itself: said in the activity line,
            // and the next batch is taken all the same.
            if (state.batch) {
                state.batch.done = true;
            }
            renderActivity();
            phaseLine.textContent = t().crashed(files.map((file) => file.name).join(', '), String((error && error.message) || error));
        });
    }

    input.addEventListener('change', () => {
        take(withKept(input.files));
        input.value = '';
    });
    window.addEventListener('dragover', (event) => {
        event.preventDefault();
        document.body.classList.add('dragging');
    });
    window.addEventListener('dragleave', (event) => {
        if (event.relatedTarget === null) {
            document.body.classList.remove('dragging');
        }
    });
    window.addEventListener('drop', (event) => {
        event.preventDefault();
        document.body.classList.remove('dragging');
        take(withKept(event.dataTransfer.files));
    });
    cancelButton.addEventListener('click', () => {
        const batch = state.batch;
        if (batch !== null && !batch.done) {
            batch.cancelRequested = true;
            programs.cancel();
        }
    });
    for (const button of document.querySelectorAll('[data-language]')) {
        button.addEventListener('click', () => {
            state.language = button.dataset.language;
            renderTexts();
            renderActivity();
            const batch = state.batch;
            if (batch !== null && batch.done && !batch.cancelled && batch.results.length > 1 && batch.merge === null) {
                revokeZipOfAll(batch);
                batch.zipAll = zipOfAll(batch.results);
            }
            renderEverything();
            if (batch !== null) {
                batch.results.forEach((result) => {
                    renderResult(result);
                    if (result.run !== null && !result.cancelled) {
                        drawResultMaps(result);
                    }
                });
                const old = results.querySelector('[data-testid=comparison]');
                if (old !== null && batch.comparison !== null) {
                    batch.comparisonSection = comparisonSection(batch.comparison, view());
                    old.replaceWith(batch.comparisonSection);
                }
                const oldMerge = results.querySelector('[data-testid=merge]');
                if (oldMerge !== null && batch.merge !== null) {
                    oldMerge.replaceWith(mergeSection(batch.merge, view()));
                }
            }
        });
    }

    // Offline for real where the browser allows a service worker (https and
    // localhost); from file:// the page needs none.
    if ('serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:') {
        navigator.serviceWorker.register('sw.js').catch(() => {});
    }

    renderTexts();
    renderActivity();
})();
