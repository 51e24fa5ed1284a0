// The page: takes an image from the file chooser or a drop, runs tolvcut and
// d88info on it (each a fresh instance of the compiled program, the image in
// its memory file system) and shows what they printed, the files tolvcut cut
// and d88info's report. Everything stays in this page; nothing is sent.
(function () {
    'use strict';

    const shiftJis = new TextDecoder('shift_jis');
    const utf8 = new TextDecoder('utf-8');
    const ImageFolder = '/image';
    const WorkFolder = '/work';

    const byId = (id) => document.getElementById(id);
    const status = byId('status');
    const input = document.querySelector('input[type=file]');
    const tooltip = byId('tooltip');

    const state = {
        language: preferredLanguage(navigator),
        runs: 0,
        shown: null,     // the last file handled: { name, cut, inspection, urls } or { name, error }
        working: null,   // the name of the file being handled
    };
    let queue = Promise.resolve();

    const t = () => Texts[state.language];

    // A name the programs can take as a path: any name but a folder's.
    function imageName(name) {
        return name === '' || name === '.' || name === '..' ? 'image.d88' : name;
    }

    function zipName(name) {
        const dot = name.lastIndexOf('.');
        return (dot > 0 ? name.slice(0, dot) : name) + '.zip';
    }

    // Both programs run in /work with the image in /image beside it, so the
    // image is never among the files tolvcut writes, and its path never reads
    // as an option.
    function runOn(createModule, programName, options, name, bytes) {
        const path = `${ImageFolder}/${name}`;
        return runProgram(createModule, {
            programName,
            inputs: { [path]: bytes },
            cwd: WorkFolder,
            args: [...options, `..${path}`],
        });
    }

    // d88info's report: { report }, { error } or { missing } without d88info.
    async function inspect(name, bytes, options) {
        if (typeof createD88info !== 'function') {
            return { missing: true };
        }
        try {
            const run = await runOn(createD88info, 'd88info', ['--json', ...options], name, bytes);
            if (run.status !== 0 && run.status !== 2) {
                return { error: utf8.decode(run.stderr).trim() || `exit status ${run.status}` };
            }
            return { report: JSON.parse(utf8.decode(run.stdout)) };
        } catch (error) {
            return { error: String(error.message || error) };
        }
    }

    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

    // The result comes in two steps. First tolvcut's messages and files and
    // d88info's report, which are quick; then the maps, from a second report
    // with every record listed, which on a large image takes d88info most of
    // its time. status[data-run] counts the files handled, status[data-maps]
    // the files whose maps are drawn.
    async function handleFile(file) {
        const name = imageName(file.name);
        state.working = name;
        render();
        // Let the page say it is working before the programs take the thread.
        await nextFrame();
        let result;
        let bytes;
        try {
            bytes = new Uint8Array(await file.arrayBuffer());
            const cut = await runOn(createTolvcut, 'tolvcut', [], name, bytes);
            const inspection = await inspect(name, bytes, []);
            result = { name, cut, inspection, urls: downloads(name, cut.files) };
        } catch (error) {
            result = { name, error: String(error.message || error) };
        }
        if (state.shown && state.shown.urls) {
            state.shown.urls.all.forEach((url) => URL.revokeObjectURL(url));
        }
        state.shown = result;
        state.working = null;
        state.runs += 1;
        render();

        if (result.inspection && result.inspection.report) {
            await nextFrame();
            const detailed = await inspect(name, bytes, ['--sectors']);
            if (detailed.report) {
                result.inspection = detailed;
            } else {
                result.inspection.mapsFailed = detailed.error;
            }
            renderMaps(byId('report'), result.inspection.report, t(), tooltip, mapNote(result.inspection, t()));
        }
        status.dataset.maps = String(state.runs);
    }

    // What went wrong in the page itself: said in the status line, and the
    // next file is taken all the same.
    function showFailure(name, error) {
        if (state.working !== null) {
            state.runs += 1;  // not counted yet: the file failed before its result showed
        }
        state.shown = { name, error: String((error && error.message) || error) };
        state.working = null;
        render();
        status.dataset.maps = String(state.runs);
    }

    function mapNote(inspection, words) {
        return inspection.mapsFailed ? words.mapFailed(inspection.mapsFailed) : words.mapPending;
    }

    function downloads(name, files) {
        const blob = (bytes) => URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
        const each = files.map((file) => blob(file.bytes));
        const zip = files.length > 0
            ? blob(fflate.zipSync(Object.fromEntries(files.map((file) => [file.name, file.bytes]))))
            : null;
        return { each, zip, zipName: zipName(name), all: zip ? [...each, zip] : each };
    }

    function clear(node) {
        node.replaceChildren();
        return node;
    }

    function renderStatus(words) {
        const shown = state.shown;
        status.dataset.run = String(state.runs);
        status.dataset.exit = shown && shown.cut ? String(shown.cut.status) : '';
        status.classList.toggle('failed', Boolean(shown && (shown.error || shown.cut.status !== 0)));
        if (state.working !== null) {
            status.textContent = words.working(state.working);
        } else if (shown === null) {
            status.textContent = words.noFileYet;
        } else if (shown.error) {
            status.textContent = words.crashed(shown.name, shown.error);
        } else {
            status.textContent = (shown.cut.status === 0 ? words.finished : words.failed)(shown.name, shown.cut.status);
        }
    }

    function renderMessages(cut, words) {
        const messages = clear(byId('messages'));
        for (const piece of cut.log) {
            const span = document.createElement('span');
            span.className = piece.stream;
            span.textContent = shiftJis.decode(piece.bytes);
            messages.append(span);
        }
        byId('no-messages').textContent = cut.log.length === 0 ? words.noMessages : '';
    }

    function renderFiles(cut, urls, words) {
        const list = clear(byId('files'));
        cut.files.forEach((file, i) => {
            const item = document.createElement('li');
            item.dataset.testid = 'file';
            item.dataset.name = file.name;
            item.dataset.bytes = String(file.bytes.length);
            const link = document.createElement('a');
            link.href = urls.each[i];
            link.download = file.name;
            link.textContent = file.name;
            const size = document.createElement('span');
            size.className = 'size';
            size.textContent = words.bytes(file.bytes.length);
            item.append(link, ' ', size);
            list.append(item);
        });
        byId('no-files').textContent = cut.files.length === 0 ? words.noFiles : '';
        const zip = byId('zip');
        zip.hidden = urls.zip === null;
        if (urls.zip !== null) {
            zip.href = urls.zip;
            zip.download = urls.zipName;
            zip.textContent = words.zip(urls.zipName);
        }
    }

    function renderInspection(inspection, words) {
        const report = clear(byId('report'));
        if (inspection.missing) {
            report.append(paragraph('explanation', words.noInspector));
        } else if (inspection.error) {
            report.append(paragraph('explanation', words.inspectorFailed(inspection.error)));
        } else {
            renderReport(report, inspection.report, words, tooltip, mapNote(inspection, words));
        }
    }

    function paragraph(className, text) {
        const node = document.createElement('p');
        node.className = className;
        node.textContent = text;
        return node;
    }

    function render() {
        const words = t();
        document.documentElement.lang = state.language;
        document.title = words.pageTitle;
        for (const node of document.querySelectorAll('[data-text]')) {
            node.textContent = words[node.dataset.text];
        }
        for (const button of document.querySelectorAll('[data-language]')) {
            button.setAttribute('aria-pressed', String(button.dataset.language === state.language));
        }
        renderStatus(words);
        const shown = state.shown;
        byId('result').hidden = !(shown && shown.cut);
        if (shown && shown.cut) {
            byId('image-name').textContent = shown.name;
            renderMessages(shown.cut, words);
            renderFiles(shown.cut, shown.urls, words);
            renderInspection(shown.inspection, words);
        }
    }

    // One file at a time, in the order they come.
    function take(file) {
        if (file) {
            queue = queue.then(() => handleFile(file)).catch((error) => showFailure(imageName(file.name), error));
        }
    }

    input.addEventListener('change', () => {
        take(input.files[0]);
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
        take(event.dataTransfer.files[0]);
    });
    for (const button of document.querySelectorAll('[data-language]')) {
        button.addEventListener('click', () => {
            state.language = button.dataset.language;
            render();
        });
    }
    render();
})();
