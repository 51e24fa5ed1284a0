// The page in Debian's chromium, driven by playwright-core: the site served
// on 127.0.0.1 and opened straight from disk. Every result is checked against
// the native programs; no request may leave the page's origin and no error
// may reach the page's console.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const support = require('./support.js');

// Without the builds the file's one test says what to make (the module ends
// here, as a CommonJS module may), before it loads the page's packages.
if (support.withoutBuild('the page in chromium')) {
    return;
}

const { chromium } = require('playwright-core');
const { unzipSync } = require('fflate');

const HeadlessFlags = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'];
const shiftJis = new TextDecoder('shift_jis');
const DiskHeaderBytes = 688;
const [tolvcut, d88info] = support.programs();
const d88merge = support.merger();
const sample = support.sampleImage();
const sampleImage = { name: 'sample.d88', bytes: sample };
const damaged = Object.fromEntries(support.damagedImages(sample).map((image) => [image.name, image]));
// Images of the sample's first disk alone, where no later disk writes the
// same names over its files: each shows one state of a file.
const oneDisk = d88info === undefined ? {} : Object.fromEntries(support.firstDiskImages(sample, (image) =>
    nativeReport(image, ['--json', '--sectors'])).map((image) => [image.name, image]));
// The images of real writers' quirks, where the shared material is there.
const sharedCases = path.resolve(support.top, '../shared/cases');
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// TOLVCUT_CHROMIUM, else chromium on PATH, else Debian's place for it.
function chromiumPath() {
    if (process.env.TOLVCUT_CHROMIUM) {
        return process.env.TOLVCUT_CHROMIUM;
    }
    for (const folder of (process.env.PATH || '').split(path.delimiter)) {
        const candidate = path.join(folder, 'chromium');
        if (folder !== '' && fs.existsSync(candidate)) {
            return candidate;
        }
    }
    return '/usr/bin/chromium';
}

const ContentTypes = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
    '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};

// A static server for the site (or another build of it) and nothing else,
// on a free port of 127.0.0.1.
async function serveSite(root = support.site) {
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1) || 'index.html';
        const file = path.join(root, path.normalize(name));
        if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': ContentTypes[path.extname(file)] || 'application/octet-stream' });
        response.end(fs.readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const stop = () => new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
    });
    return { server, origin: `http://127.0.0.1:${server.address().port}`, stop };
}

// A page that records every request it makes and every error it shows, and
// the longest task its main thread ran.
async function openPage(browser, url, locale, viewport = { width: 1280, height: 800 }, options = {}) {
    const context = await browser.newContext({ locale, viewport, acceptDownloads: true, ...options });
    const page = await context.newPage();
    const watch = { requests: [], errors: [] };
    context.on('request', (request) => watch.requests.push(request.url()));
    page.on('pageerror', (error) => watch.errors.push(String(error)));
    page.on('console', (message) => {
        if (message.type() === 'error' || message.type() === 'warning') {
            watch.errors.push(message.text());
        }
    });
    // Long tasks, and long animation frames: from file:// the programs run
    // in the page's own thread, inside frames the longtask observer does not see.
    await page.addInitScript(() => {
        window.longestTask = 0;
        window.longestFrame = 0;
        new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) {
                window.longestTask = Math.max(window.longestTask, entry.duration);
            }
        }).observe({ type: 'longtask', buffered: true });
        if (PerformanceObserver.supportedEntryTypes.includes('long-animation-frame')) {
            new PerformanceObserver((list) => {
                for (const entry of list.getEntries()) {
                    window.longestFrame = Math.max(window.longestFrame, entry.duration);
                }
            }).observe({ type: 'long-animation-frame', buffered: true });
        }
    });
    await page.goto(url);
    return { context, page, watch };
}

const asFile = (image) => (typeof image === 'string' ? image
    : { name: image.name, mimeType: 'application/octet-stream', buffer: Buffer.from(image.bytes) });

const activity = '[data-testid=progress]';

// Chooses the files and waits until the page has handled them all and drawn
// their maps; returns the milliseconds until each step showed.
async function choose(page, images) {
    const list = Array.isArray(images) ? images : [images];
    const before = Number(await page.getAttribute(activity, 'data-run'));
    const started = Date.now();
    await page.setInputFiles('input[type=file]', list.map(asFile));
    return waitForRuns(page, before + list.length, started);
}

async function waitForRuns(page, runs, started) {
    // The first result's outcome, its report, its maps: when each came.
    const times = await page.evaluate(([selector, wanted]) => new Promise((resolve) => {
        const times = {};
        const start = performance.now();
        const look = () => {
            const now = performance.now() - start;
            const first = document.querySelector('[data-testid=result]');
            if (times.outcome === undefined && first && first.querySelector('[data-testid=outcome]')) {
                times.outcome = now;
            }
            if (times.report === undefined && first && first.querySelector('[data-testid=explanation]')) {
                times.report = now;
            }
            const { dataset } = document.querySelector(selector);
            if (Number(dataset.run) >= wanted && Number(dataset.maps) >= wanted && dataset.busy === 'false') {
                times.maps = now;
                resolve(times);
                return;
            }
            requestAnimationFrame(look);
        };
        look();
    }), [activity, runs]);
    return { ...times, wall: Date.now() - started };
}

// What the first result (or the one named) shows.
async function shown(page, name) {
    return page.evaluate((wanted) => {
        const sections = [...document.querySelectorAll('[data-testid=result]')];
        const section = wanted === undefined ? sections[0] : sections.find((node) => node.dataset.name === wanted);
        const messages = section.querySelector('[data-testid=messages]');
        const zip = section.querySelector('[data-testid=zip]');
        return {
            sections: sections.map((node) => node.dataset.name),
            exit: section.querySelector('[data-testid=status]').dataset.exit,
            status: section.querySelector('[data-testid=status]').hidden ? '' : section.querySelector('[data-testid=status]').textContent,
            outcome: (section.querySelector('[data-testid=outcome]') || {}).textContent,
            verdict: (section.querySelector('.outcome') || { dataset: {} }).dataset.verdict,
            recognised: (section.querySelector('.outcome .recognised') || {}).textContent,
            cards: section.querySelectorAll('details.disk').length,
            // The log as tolvcut printed it, without the English meanings beside its lines.
            messages: messages === null ? '' : [...messages.children].filter((span) => !span.classList.contains('meaning'))
                .map((span) => span.textContent).join(''),
            meanings: messages === null ? [] : [...messages.querySelectorAll('.meaning')].map((span) => span.textContent),
            files: [...section.querySelectorAll('[data-testid=file]')].map((item) => ({
                name: item.dataset.name, bytes: Number(item.dataset.bytes), state: item.dataset.state,
                link: (item.querySelector('a[download]') || {}).download || null,
                ...(item.dataset.disk === undefined ? {} : { disk: item.dataset.disk }),
            })),
            damage: [...section.querySelectorAll('[data-testid=file] .damage li')].map((item) => item.textContent),
            zipShown: zip !== null && zip.offsetParent !== null,
            problems: [...section.querySelectorAll('[data-testid=problem]')].map((item) => item.dataset.code),
            maps: section.querySelectorAll('[data-testid=map]').length,
            canvases: section.querySelectorAll('[data-testid=map] canvas').length,
            report: section.querySelector('.report').textContent,
        };
    }, name);
}

// What the merge's section shows, and where it stands among the results.
async function mergeShown(page) {
    return page.evaluate(() => {
        const section = document.querySelector('[data-testid=merge]');
        const report = section.querySelector('[data-testid=merge-report]');
        const next = section.nextElementSibling;
        return {
            outcome: section.dataset.outcome,
            said: section.querySelector('[data-testid=merge-outcome]').textContent,
            download: section.querySelector('[data-testid=merged-image]') !== null,
            report: report === null ? null : report.textContent,
            comparisonAfterMerged: document.querySelector('[data-testid=comparison]').previousElementSibling === next,
            next: next === null ? null : next.dataset.name,
            results: [...document.querySelectorAll('[data-testid=result]')].map((node) => node.dataset.name),
        };
    });
}

// The colours of cells of slot 0 in the map of disk `disk` (inside a cell,
// beside its mark, or on its left edge where a frame is drawn), and the colours the
// style sheet gives the states named: each canvas read back once.
async function mapPixels(page, disk, cells, states) {
    return page.evaluate(([index, points, names]) => {
        const canvas = document.querySelector(`[data-testid=map][data-disk="${index}"] canvas`);
        const { Left, Top, Cell } = DiskMapGeometry;
        const scale = canvas.width / parseFloat(canvas.style.width);
        const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        // Inside the cell, the point its mark leaves free: above the middle of a cross.
        const drawn = points.map(([record, where]) => {
            const x = Math.floor((where === 'edge' ? Left + 1 : Left + 4.5) * scale);
            const y = Math.floor((Top + record * Cell + (where === 'edge' ? Cell / 2 : 2.5)) * scale);
            return image.data.slice((y * image.width + x) * 4, (y * image.width + x) * 4 + 4).join();
        });
        const wanted = names.map((name) => {
            const probe = document.createElement('canvas').getContext('2d');
            probe.fillStyle = getComputedStyle(document.documentElement).getPropertyValue('--state-' + name).trim();
            probe.fillRect(0, 0, 1, 1);
            return probe.getImageData(0, 0, 1, 1).data.join();
        });
        return [drawn, wanted];
    }, [disk, cells, states]);
}

// WCAG's relative luminance of an sRGB colour [r, g, b] (0 to 255), and the
// contrast of two luminances.
function luminance(rgb) {
    const [r, g, b] = [...rgb].map((value) => {
        const c = value / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a, b) {
    return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

// The colour most pixels of RGBA `pixels` have: a swatch's fill.
function mostCommon(pixels) {
    const counts = new Map();
    for (let at = 0; at < pixels.length; at += 4) {
        const key = pixels.slice(at, at + 3).join();
        counts.set(key, (counts.get(key) || 0) + 1);
    }
    return [...counts].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
}

// The contrast between the outline of `selector` and the page's background
// (both opaque), as WCAG defines it.
function focusRingContrast(selector) {
    const rgb = (colour) => colour.match(/[\d.]+/g).slice(0, 3).map(Number);
    const luminance = (colour) => {
        const [r, g, b] = rgb(colour).map((value) => {
            const c = value / 255;
            return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const style = getComputedStyle(document.querySelector(selector));
    if (style.outlineStyle === 'none') {
        return 0;
    }
    const [a, b] = [luminance(style.outlineColor), luminance(getComputedStyle(document.documentElement).backgroundColor)];
    return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

// Opens each image's "Details" fold, where the log, the cards and the maps are.
async function openDetails(page) {
    await page.evaluate(() => document.querySelectorAll('[data-testid=details]').forEach((node) => { node.open = true; }));
}

async function download(page, selector) {
    const [file] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
    return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

const sha1Hex = (bytes) => require('node:crypto').createHash('sha1').update(bytes).digest('hex');
const hexCrc32 = (bytes) => require('node:zlib').crc32(bytes).toString(16).padStart(8, '0');

// The zip behind the link `selector`, unpacked.
async function unzipped(page, selector) {
    return unzipSync(new Uint8Array((await download(page, selector)).bytes));
}

// report.txt's lines, without its byte order mark.
function reportLines(bytes) {
    return new TextDecoder('utf-8').decode(bytes).split('\r\n');
}

function nativeReport(image, options = ['--json']) {
    return JSON.parse(Buffer.from(support.nativeRun(d88info, { image, options }).stdout).toString());
}

// Each file's state as the native programs tell it: what tolvcut wrote, and
// for each name d88info's end state of the folder (the disk it comes from,
// its state), or where the report has none, the plan of the disk stored
// last that plans it.
function expectedFiles(native, report) {
    if (report && Array.isArray(report.folder)) {
        const folder = new Map(report.folder.map((file) => [file.name, file]));
        const files = native.files.map((file) => ({
            name: file.name, bytes: file.bytes.length, state: folder.get(file.name).state, link: file.name,
            disk: String(folder.get(file.name).disk.index),
        }));
        const missing = new Map();
        for (const disk of report.disks) {
            for (const plan of disk.tolvcut.files) {
                if (plan.bytes === 0 && !folder.has(plan.name)) {
                    missing.set(plan.name, { name: plan.name, bytes: 0, state: 'missing', link: null, disk: String(disk.index) });
                }
            }
        }
        return [...files, ...missing.values()].sort((a, b) => (a.name < b.name ? -1 : 1));
    }
    const planned = new Map();
    for (const disk of report ? report.disks : []) {
        for (const file of disk.tolvcut.files) {
            planned.set(file.name, file);
        }
    }
    const files = native.files.map((file) => {
        const plan = planned.get(file.name);
        const state = plan && file.bytes.length < plan.expected ? 'short'
            : plan && plan.damage && plan.damage.length > 0 ? 'damaged' : 'complete';
        return { name: file.name, bytes: file.bytes.length, state, link: file.name };
    });
    for (const plan of planned.values()) {
        if (plan.bytes === 0 && !native.files.some((file) => file.name === plan.name)) {
            files.push({ name: plan.name, bytes: 0, state: 'missing', link: null });
        }
    }
    return files.sort((a, b) => (a.name < b.name ? -1 : 1));
}

// The page shows what the native tolvcut printed, in console order, the files
// it wrote, and each file's state from the native d88info's plan.
function expectNativeResult(result, image) {
    const native = support.nativeRun(tolvcut, { image });
    assert.equal(result.exit, String(native.status), 'exit status');
    assert.equal(result.messages, shiftJis.decode(native.combined), 'messages');
    // By name: the page lists them under the disk each comes from.
    const byName = [...result.files].sort((a, b) => (a.name < b.name ? -1 : 1));
    assert.deepEqual(byName, expectedFiles(native, d88info && nativeReport(image)), 'files');
    assert.equal(result.zipShown, native.files.length > 0, 'the zip button');
    return native;
}

// report.txt of a zip: what the outcome says, then a line a file with its
// state as the page shows it, then (with d88info) d88info's own text report
// of `image`, line for line.
function expectReportText(bytes, name, result, image) {
    const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
    assert.ok(text.startsWith('\ufeff'), 'a byte order mark');
    assert.doesNotMatch(text.replace(/\r\n/g, ''), /\n/, 'CR LF');
    const lines = text.slice(1).split('\r\n');
    assert.equal(lines[0], `tolvcut and d88info on ${name}`);
    assert.ok(lines[2] !== '' && result.outcome.startsWith(lines[2]), lines[2]);
    const words = { complete: 'complete', missing: 'not on the disk', unchecked: 'not checked' };
    for (const file of result.files) {
        const line = lines.find((each) => each.startsWith(`  ${file.name} `));
        assert.ok(line !== undefined, `${file.name} in report.txt`);
        assert.ok(line.includes(`${file.bytes.toLocaleString('en')} bytes`), line);
        if (words[file.state]) {
            assert.ok(line.includes(`bytes  ${words[file.state]}`), line);
        } else {
            assert.match(line, file.state === 'short' ? /short: / : /may be damaged: /);
        }
        if (file.disk !== undefined) {
            assert.ok(line.includes(`, from disk ${file.disk}`), line);
        }
    }
    if (image) {
        // d88info's own words, with the name the user gave in place of the page's path.
        const native = Buffer.from(support.nativeRun(d88info, { image, options: [] }).stdout).toString().replace(/\n$/, '')
            .split(`../image/${image.name}`).join(image.name);
        assert.doesNotMatch(text, /\.\.\/image\//, 'no path of the page\'s own');
        const at = lines.indexOf('What is in the image (d88info)');
        assert.ok(at > 0, 'd88info\'s report in report.txt');
        // A disk name of Shift_JIS bytes is decoded beside its escapes, as d88info does on a UTF-8 terminal.
        assert.equal(lines.slice(at + 2, -1).map((line) => line.replace(/^( {2}name {11}".*") \(.*\)$/, '$1')).join('\n'), native);
    }
}

function expectNativeReport(result, image) {
    if (d88info === undefined) {
        return;
    }
    const report = nativeReport(image);
    // A file that is no D88 image shows no disk: only the file's own problems.
    const noImage = result.verdict === 'not-d88';
    const problems = report.warnings.filter((problem) => !noImage || problem.disk === null);
    assert.deepEqual([...result.problems].sort(), problems.map((problem) => problem.code).sort(), 'problems');
    assert.equal(result.maps, noImage ? 0 : report.disks.length, 'a map per disk');
    assert.equal(result.cards, noImage ? 0 : report.disks.length, 'a card per disk');
}

function expectQuiet(watch, allowed) {
    assert.deepEqual(watch.errors, [], 'errors on the page');
    const away = watch.requests.filter((url) => !allowed.some((prefix) => url.startsWith(prefix)));
    assert.deepEqual(away, [], 'requests off the origin');
}

async function axe(page, what) {
    if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
        await page.evaluate(axeSource);
    }
    const found = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] })
        .then((results) => results.violations.map((violation) => ({
            id: violation.id, nodes: violation.nodes.map((node) => node.target.join(' ')).slice(0, 5),
        }))));
    assert.deepEqual(found, [], `axe, ${what}`);
}

test('the page in chromium', { timeout: 600000 }, async (t) => {
    const browser = await chromium.launch({ executablePath: chromiumPath(), args: HeadlessFlags });
    const site = await serveSite();
    const { origin } = site;
    const served = [origin + '/', 'blob:' + origin + '/', 'data:'];
    const scratch = support.scratchDir();
    try {
        await t.test('served: an image, its outcome, files, one download and the zip', async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            await axe(page, 'first visit');
            // The focus ring stands out from the page at 3:1 or more (WCAG's
            // contrast of non-text parts), on the file chooser and a button.
            for (const [selector, reach] of [['.choose', 'input[type=file]'], ['[data-language=ja]', '[data-language=en]']]) {
                await page.focus(reach);
                if (reach !== 'input[type=file]') {
                    await page.keyboard.press('Tab');
                }
                const ratio = await page.evaluate(focusRingContrast, selector);
                assert.ok(ratio >= 3, `${selector}: focus ring contrast ${ratio.toFixed(2)}`);
            }
            await choose(page, sampleImage);
            const result = await shown(page);
            const native = expectNativeResult(result, sampleImage);
            expectNativeReport(result, sampleImage);
            assert.deepEqual(result.sections, ['sample.d88']);
            // One status line: the activity line's; the result's own is for failures.
            assert.equal(result.status, '');
            assert.equal(await page.textContent('#phase'), 'Done: 1 image handled.');
            assert.equal(result.outcome, 'All 17 files complete. Title 1\'s copies of 6 names were replaced by title 2\'s.');
            assert.equal(result.verdict, 'complete');
            // The files under the disk each comes from, its origin said once in the group's heading.
            const groups = await page.evaluate(() => [...document.querySelectorAll('[data-testid=file-group]')].map((heading) => ({
                heading: heading.textContent,
                files: [...heading.nextElementSibling.querySelectorAll('[data-testid=file]')].map((item) => item.dataset.name),
            })));
            assert.deepEqual(groups, [
                { heading: 'From disk 4 (title 2, disk A)', files: ['DRIVER', 'MUS100', 'MUS101', 'MUS102', 'MUS103', 'MUS104'] },
                { heading: 'From disk 5 (title 2, disk B)', files: ['MUS200', 'MUS201', 'MUS202', 'MUS203', 'MUS204', 'MUS205',
                    'MUS206', 'MUS207', 'MUS208', 'MUS209', 'MUS210'] },
            ]);
            assert.equal(await page.locator('[data-testid=file][data-name=MUS100] .origin').count(), 0, 'no origin on every line');
            // Every line of tolvcut's Japanese log with its English meaning beside it.
            assert.equal(result.meanings.length, result.messages.split('\n').filter(Boolean).length, 'a meaning a line');
            assert.deepEqual(result.meanings.slice(0, 2), [' \u2192 title 1, game disk A recognised', ' \u2192 the file DRIVER is being written']);
            // Disk 0's card says what became of its files.
            assert.match(await page.textContent('details.disk[data-disk="0"] .plan'), /MUS100 4,096 of 4,096 bytes \(replaced by disk 4's\)/);
            assert.equal(await page.getAttribute(activity, 'data-programs'), 'worker', 'served, the programs run in workers');
            // The outcome comes first: the download button above the fold, above the log.
            await openDetails(page);
            const [zipBox, logBox] = await Promise.all(['[data-testid=zip]', '[data-testid=messages]']
                .map((selector) => page.locator(selector).boundingBox()));
            assert.ok(zipBox.y + zipBox.height < 800 && zipBox.y < logBox.y, JSON.stringify({ zipBox, logBox }));
            await axe(page, 'after a result');

            const driver = await download(page, '[data-testid=file][data-name=DRIVER] a[download]');
            assert.equal(driver.name, 'DRIVER');
            assert.deepEqual(driver.bytes, Buffer.from(native.files.find((file) => file.name === 'DRIVER').bytes));

            const zip = await download(page, '[data-testid=zip]');
            assert.equal(zip.name, 'sample.zip');
            const unpacked = unzipSync(new Uint8Array(zip.bytes));
            assert.deepEqual(Object.keys(unpacked).sort(), [...native.files.map((file) => file.name), 'report.txt'].sort());
            for (const file of native.files) {
                assert.deepEqual(Buffer.from(unpacked[file.name]), Buffer.from(file.bytes), file.name);
            }
            expectReportText(unpacked['report.txt'], 'sample.d88', result, d88info && sampleImage);

            // The log, folded to a few lines, opens; scrolled, it is still clean to axe.
            const folded = await page.locator('[data-testid=messages]').evaluate((node) => node.clientHeight);
            await page.click('.log button');
            const open = await page.locator('[data-testid=messages]').evaluate((node) => node.clientHeight);
            assert.ok(open > folded * 2, `${folded} -> ${open}`);
            await page.click('.log button');
            await page.locator('[data-testid=messages]').evaluate((node) => { node.scrollTop = 60; });
            await page.focus('[data-testid=messages]');
            await axe(page, 'with the log scrolled');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: the reset after a file with files and one without', async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            for (const [image, files] of [[sampleImage, 17], [damaged['empty.d88'], 0], [sampleImage, 17], [damaged['not-a-disk.txt'], 0]]) {
                await choose(page, image);
                const result = await shown(page);
                assert.deepEqual(result.sections, [image.name]);
                assert.equal(result.files.length, files, image.name);
                const visibleZips = await page.evaluate(() => [...document.querySelectorAll('a[download], [data-testid=zip], [data-testid=zip-all]')]
                    .filter((node) => node.offsetParent !== null && node.getClientRects().length > 0)
                    .filter((node) => node.matches('[data-testid=zip], [data-testid=zip-all]')).length);
                assert.equal(visibleZips, files > 0 ? 1 : 0, `${image.name}: download buttons`);
                if (files === 0) {
                    assert.match(result.outcome, /^This is not a D88 image[.:]/);
                    assert.doesNotMatch(result.report, /nothing wrong/);
                }
            }
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: three files dropped at once, each with its own result and a zip of all', async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const images = [sampleImage, damaged['truncated-in-half.d88'], damaged['empty.d88']];
            const transfer = await page.evaluateHandle((list) => {
                const data = new DataTransfer();
                for (const [name, bytes] of list) {
                    data.items.add(new File([new Uint8Array(bytes)], name));
                }
                return data;
            }, images.map((image) => [image.name, [...image.bytes]]));
            const before = Number(await page.getAttribute(activity, 'data-run'));
            await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
            await waitForRuns(page, before + 3, Date.now());
            for (const image of images) {
                const result = await shown(page, image.name);
                assert.deepEqual(result.sections, images.map((each) => each.name));
                expectNativeResult(result, image);
            }
            // The overview: a row an image, in order, with its verdict and counts, above the results.
            const overview = await page.evaluate(() => {
                const table = document.querySelector('[data-testid=overview]');
                return {
                    above: table.compareDocumentPosition(document.querySelector('[data-testid=result]')) === Node.DOCUMENT_POSITION_FOLLOWING,
                    rows: [...table.querySelectorAll('[data-testid=overview-row]')].map((row) => ({
                        name: row.dataset.name, verdict: row.dataset.verdict,
                        cells: [...row.querySelectorAll('td')].map((cell) => cell.textContent),
                        target: document.querySelector(row.querySelector('a').getAttribute('href')).dataset.name,
                    })),
                };
            });
            assert.ok(overview.above, 'the overview comes before the results');
            const verdicts = d88info === undefined ? ['unchecked', 'unchecked', 'unchecked'] : ['complete', 'truncated', 'not-d88'];
            assert.deepEqual(overview.rows.map((row) => [row.name, row.verdict, row.target]),
                images.map((image, i) => [image.name, verdicts[i], image.name]));
            if (d88info !== undefined) {
                assert.deepEqual(overview.rows[0].cells, ['all files complete', '17', '0', '0', '0']);
                assert.deepEqual(overview.rows[1].cells, ['the dump is incomplete', '7', '0', '1', '0']);
            }
            const all = await download(page, '[data-testid=zip-all]');
            const unpacked = unzipSync(new Uint8Array(all.bytes));
            const wanted = [];
            for (const image of images) {
                const folder = image.name.replace(/\.[^.]*$/, '');
                for (const file of support.nativeRun(tolvcut, { image }).files) {
                    const name = `${folder}/${file.name}`;
                    wanted.push(name);
                    assert.deepEqual(Buffer.from(unpacked[name]), Buffer.from(file.bytes), name);
                }
                wanted.push(`${folder}/report.txt`);
                expectReportText(unpacked[`${folder}/report.txt`], image.name, await shown(page, image.name), d88info && image);
            }
            assert.deepEqual(Object.keys(unpacked).filter((name) => !name.endsWith('/')).sort(), wanted.sort());
            await axe(page, 'with an overview of three images');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: two images of one name, told apart in their sections, rows and zips', async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const images = [{ ...sampleImage, name: 'disk.d88' }, { ...damaged['truncated-in-half.d88'], name: 'disk.d88' }];
            const transfer = await page.evaluateHandle((list) => {
                const data = new DataTransfer();
                for (const [name, bytes] of list) {
                    data.items.add(new File([new Uint8Array(bytes)], name));
                }
                return data;
            }, images.map((image) => [image.name, [...image.bytes]]));
            const before = Number(await page.getAttribute(activity, 'data-run'));
            await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
            await waitForRuns(page, before + 2, Date.now());
            const seen = await page.evaluate(() => ({
                ids: [...document.querySelectorAll('[data-testid=result]')].map((section) => section.id),
                headings: [...document.querySelectorAll('[data-testid=result] h2')].map((heading) => heading.textContent),
                rows: [...document.querySelectorAll('[data-testid=overview-row] th a')].map((link) => [link.textContent, link.getAttribute('href')]),
                zips: [...document.querySelectorAll('[data-testid=zip]')].map((link) => link.download),
            }));
            assert.equal(new Set(seen.ids).size, 2, 'a section id each');
            assert.deepEqual(seen.headings, ['disk.d88', 'disk.d88 (2)']);
            assert.deepEqual(seen.rows, [['disk.d88', `#${seen.ids[0]}`], ['disk.d88 (2)', `#${seen.ids[1]}`]]);
            assert.deepEqual(seen.zips, ['disk.zip', 'disk (2).zip']);
            const all = unzipSync(new Uint8Array((await download(page, '[data-testid=zip-all]')).bytes));
            assert.ok('disk/DRIVER' in all && 'disk (2)/report.txt' in all, Object.keys(all).join(' '));
            await axe(page, 'with two images of one name');
            await page.click('[data-language=ja]');
            await axe(page, 'with two images of one name, in Japanese');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: damaged images, their file states and a file that is no D88 image', async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const cases = d88info === undefined ? [] : [
                [damaged['truncated-in-half.d88'], /^The file ends inside disk 4 \(title 2, disk A\): the dump is incomplete, dump it again\. 8 files cut\. 1 file is incomplete\. Title 1's copies of 4 names were replaced by title 2's\.$/, 'truncated'],
                [damaged['truncated-in-driver.d88'], /^The file ends inside disk 0: the dump is incomplete, dump it again\. No files cut\.$/, 'truncated'],
                [damaged['one-byte-short.d88'], /^The file ends inside disk 7: the dump is incomplete, dump it again\. 17 files cut from what the file holds; what disk 7 held past the file's end is not in it\. Title 1's copies of 6 names were replaced by title 2's\.$/, 'truncated'],
                [damaged['size-code-changed.d88'], /^All 17 files complete\. Title 1's copies of 6 names were replaced by title 2's\. Disk 0's copy of DRIVER is short; disk 4's replaced it\.$/, 'complete'],
                // A deleted-data mark is what the disk holds: disk 0's DRIVER is whole.
                [damaged['deleted-mark.d88'], /^All 17 files complete\. Title 1's copies of 6 names were replaced by title 2's\.$/, 'complete'],
                [damaged['slot-in-header.d88'], /^All 17 files complete\. Title 1's copies of 6 names were replaced by title 2's\.$/, 'complete'],
                [damaged['not-a-disk.txt'], /^This is not a D88 image\.$/, 'not-d88'],
                [damaged['png.d88'], /^This is not a D88 image\.$/, 'not-d88'],
                [damaged['empty.d88'], /^This is not a D88 image: the file is empty\.$/, 'not-d88'],
                ...Object.values(oneDisk).map((image) => [image, image.outcome, image.verdict]),
            ];
            for (const [image, outcome, verdict] of cases) {
                await choose(page, image);
                const result = await shown(page);
                expectNativeResult(result, image);
                expectNativeReport(result, image);
                assert.match(result.outcome, outcome, image.name);
                assert.equal(result.verdict, verdict, image.name);
                assert.notEqual(result.report.trim(), '', `${image.name}: the page explains what it found`);
                if (image.name === 'empty.d88' && d88info !== undefined) {
                    assert.match(result.report, /^What is in the image \(d88info\)The file is empty: it is not a D88 image\./);
                    assert.doesNotMatch(result.report, /nothing wrong/);
                }
                if (image.name === 'slot-in-header.d88') {
                    // A damaged dump, which d88info takes for a D88 image as ever.
                    assert.doesNotMatch(result.report, /not look like a D88 image|not a D88 image/);
                }
                if (image.name === 'damaged-driver.d88' && verdict === 'damaged') {
                    // The damaged record as d88info's text names it: by slot and R, with its fault.
                    const entry = nativeReport(image).disks[0].tolvcut.files[0].damage[0];
                    assert.equal(result.damage.length, 1);
                    assert.match(result.damage[0], new RegExp(`^slot ${entry.slot} R ${entry.r} `));
                    const text = Buffer.from(support.nativeRun(d88info, { image, options: [] }).stdout).toString();
                    assert.ok(text.includes(`1 damaged record: ${result.damage[0]}`), result.damage[0]);
                }
                if (verdict === 'not-d88' && image.bytes.length > 0) {
                    // Neither a disk card nor a disk's problems for bytes that are no disk.
                    assert.match(result.report, /This is not a D88 image: its first disk header makes no sense/);
                    assert.doesNotMatch(result.report, /the image is damaged/);
                    assert.equal(result.cards, 0, image.name);
                    assert.equal(result.recognised, undefined, image.name);
                }
            }
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: the damage of the shared cases as d88info counts it, in the files and report.txt, in both languages', { skip: (d88info === undefined && 'no d88info') || (!fs.existsSync(sharedCases) && `no ${sharedCases}`) }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const name = 'damaged-title2-diskA.d88';
            const image = { name, bytes: new Uint8Array(fs.readFileSync(path.join(sharedCases, name))) };
            const text = Buffer.from(support.nativeRun(d88info, { image, options: [] }).stdout).toString();
            // name -> the damaged records of its line in d88info's folder.
            const native = new Map([...text.matchAll(/^ {2}(\S+) +\d+ of +\d+ bytes +\S+ +from disk .*$/gm)].map(([line, file]) => {
                const at = line.search(/\d+ damaged records?: /);
                const records = at < 0 ? [] : line.slice(at).replace(/; \d+ marked records?: .*$/, '').replace(/^\d+ damaged records?: /, '').split('; ');
                return [file, records];
            }));
            await choose(page, image);
            const result = await shown(page);
            const files = await page.$$eval('[data-testid=file]', (items) => items.map((item) => ({
                name: item.dataset.name, count: item.dataset.damagedRecords,
                records: [...item.querySelectorAll('[data-testid=damaged-record]')].map((record) => record.textContent),
            })));
            assert.deepEqual(files.map((file) => file.name).sort(), [...native.keys()].sort());
            for (const file of files) {
                assert.equal(file.count, String(native.get(file.name).length), file.name);
                assert.deepEqual(file.records, native.get(file.name), file.name);
            }
            // DRIVER's records carry deleted-data marks only: it is complete.
            assert.equal(files.find((file) => file.name === 'DRIVER').count, '0');
            assert.equal(result.files.find((file) => file.name === 'DRIVER').state, 'complete');
            const report = new TextDecoder().decode(unzipSync(new Uint8Array((await download(page, '[data-testid=zip]')).bytes))['report.txt']);
            for (const [file, records] of native) {
                for (const record of records) {
                    assert.ok(report.includes(`  ${record}\r\n`), `${file}: ${record} in report.txt`);
                }
            }
            assert.doesNotMatch(report.split('What is in the image (d88info)')[0], /track slot \d+, record \d+/);
            await axe(page, 'with damaged records listed');
            // In Japanese, the same records by the same R.
            await page.click('[data-language=ja]');
            const ja = await page.$$eval('[data-testid=file][data-name=MUS100] [data-testid=damaged-record]', (items) => items.map((item) => item.textContent));
            assert.deepEqual(ja.map((line) => line.match(/R \d+/)[0]), native.get('MUS100').map((line) => line.match(/R \d+/)[0]));
            assert.ok(ja.every((line) => line.startsWith('スロット ')), ja.join(' / '));
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: a next step at a damaged and at an incomplete dump, files tolvcut warns of marked, in both languages', { skip: (d88info === undefined && 'no d88info') || (!fs.existsSync(sharedCases) && `no ${sharedCases}`) }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const name = 'damaged-title2-diskA.d88';
            const image = { name, bytes: new Uint8Array(fs.readFileSync(path.join(sharedCases, name))) };
            await choose(page, image);
            const result = await shown(page);
            assert.equal(result.verdict, 'damaged');
            const step = '[data-testid=result] [data-testid=next-step]';
            assert.equal(await page.getAttribute(step, 'data-step'), 'damaged');
            assert.match(await page.textContent(step), /Dump the disk again and give both dumps with “compare”: the page merges them/);
            // Each file tolvcut warns of holds bytes of failed reads, and says so.
            const warned = await page.$$eval('[data-testid=file]', (items) => items.filter((item) => item.querySelector('[data-testid=failed-read]') !== null)
                .map((item) => [item.dataset.name, item.querySelector('[data-testid=failed-read]').textContent]));
            const stderr = shiftJis.decode(support.nativeRun(tolvcut, { image, options: [] }).stderr);
            const expected = [...stderr.matchAll(/^警告: (\S+) には読み取りに失敗したセクタ (\d+) 個/gm)].map((m) => [m[1], m[2]]);
            assert.ok(expected.length > 0, 'tolvcut warns of failed reads');
            assert.deepEqual(warned.map(([file, words]) => [file, /the data of (\d+) sectors? whose read failed/.exec(words)[1]]), expected);
            await axe(page, 'with a next step and files of failed reads');

            // The control: "compare" set, the file chooser open, this image kept as the first of the two.
            const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('[data-testid=compare-with]')]);
            assert.equal(await page.isChecked('#compare'), true);
            assert.equal(chooser.isMultiple(), true);
            await chooser.setFiles(asFile({ name: 'again.d88', bytes: image.bytes }));
            await page.locator('[data-testid=comparison]').waitFor();
            await page.waitForFunction(() => document.getElementById('activity').dataset.busy === 'false');
            const compared = await page.textContent('[data-testid=comparison]');
            assert.ok(compared.includes(name) && compared.includes('again.d88'), compared.slice(0, 200));

            // In Japanese.
            await choose(page, image);
            await page.click('[data-language=ja]');
            assert.match(await page.textContent(step), /もう一度ダンプし、「比較」で両方のダンプを渡して/);
            assert.match(await page.textContent('[data-testid=compare-with]'), /を新しいダンプと比較$/);
            assert.match(await page.textContent('[data-testid=failed-read]'), /^tolvcut の警告: /);
            await axe(page, 'with a next step, in Japanese');
            await page.click('[data-language=en]');

            // An incomplete dump: what it lacks, then "dump it again".
            await page.uncheck('#compare');
            await choose(page, damaged['truncated-in-half.d88']);
            assert.equal(await page.getAttribute(step, 'data-step'), 'truncated');
            const lacking = await page.textContent(step);
            assert.match(lacking, /(Missing|Cut short)[^:]*: [A-Z0-9]+.*Dump the disk again, from its start to its end/, lacking);
            await axe(page, 'with an incomplete dump\'s next step');
            // A complete image has no word of dumping again: the sample's step
            // is that of its two titles; one disk of one title has none.
            await choose(page, sampleImage);
            assert.equal(await page.getAttribute(step, 'data-step'), 'titles');
            assert.doesNotMatch(await page.textContent(step), /Dump the disk again/);
            const whole = Object.values(oneDisk).find((each) => each.verdict === 'complete');
            if (whole !== undefined) {
                await choose(page, whole);
                assert.equal(await page.locator(step).count(), 0, whole.name);
            }
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: a dump that ends early in title 2\'s disk B names that disk and the names title 1 holds, in both languages', { skip: d88info === undefined && 'no d88info' }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const diskB = nativeReport(sampleImage).disks.find((disk) => disk.tolvcut.title === 2 && disk.tolvcut.disk === 'B');
            // Title 1's disks, title 2's disk A, and of title 2's disk B its header and no track.
            await choose(page, { name: 'no-disk-b.d88', bytes: sample.slice(0, diskB.offset + 700) });
            const result = await shown(page);
            assert.equal(result.verdict, 'truncated');
            const step = '[data-testid=result] [data-testid=next-step]';
            assert.match(await page.textContent(step),
                /Title 2's disk B is not in this file: MUS202 to MUS210 are missing, and MUS200 and MUS201 are title 1's\. Dump the disk again/);
            await axe(page, 'with a disk the dump lacks named');
            await page.click('[data-language=ja]');
            assert.match(await page.textContent(step), /タイトル 2 のディスク B はこのファイルにありません: MUS202 から MUS210 がありません。MUS200、MUS201 はタイトル 1 のものです。/);
            await axe(page, 'with a disk the dump lacks named, in Japanese');
            await page.click('[data-language=en]');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: a whole dump of title 2\'s disk A alone says its disk B is not in the file, never all done, in both languages', { skip: d88info === undefined && 'no d88info' }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const diskA = nativeReport(sampleImage).disks.find((disk) => disk.tolvcut.title === 2 && disk.tolvcut.disk === 'A');
            await choose(page, { name: 'title2-disk-a.d88', bytes: sample.slice(diskA.offset, diskA.offset + diskA.bytesPresent) });
            const result = await shown(page);
            assert.equal(result.verdict, 'complete');
            const step = '[data-testid=result] [data-testid=next-step]';
            assert.equal(await page.getAttribute(step, 'data-step'), 'absent');
            const words = await page.textContent(step);
            assert.match(words, /Title 2's disk B is not in this file: MUS2\d\d to MUS210 are missing\. Dump that disk too/);
            assert.doesNotMatch(words, /Dump the disk again/);
            await axe(page, 'with the absent disk named');
            await page.click('[data-language=ja]');
            assert.match(await page.textContent(step), /タイトル 2 のディスク B はこのファイルにありません: .*そのディスクもダンプし/);
            await axe(page, 'with the absent disk named, in Japanese');
            await page.click('[data-language=en]');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: both titles in one image, each title\'s files apart, cut from its disks alone', { skip: d88info === undefined && 'no d88info' }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            await choose(page, sampleImage);
            const step = '[data-testid=result] [data-testid=next-step]';
            assert.equal(await page.getAttribute(step, 'data-step'), 'titles');
            assert.match(await page.textContent(`${step} [data-testid=titles]`), /titles 1 and 2, whose files share names: the folder tolvcut leaves keeps only the later title's copy/);
            const report = nativeReport(sampleImage);
            for (const title of [1, 2]) {
                // The title's disks alone, as a file of their own, cut natively.
                const disks = report.disks.filter((disk) => disk.tolvcut.recognised && disk.tolvcut.title === title);
                const bytes = Buffer.concat(disks.map((disk) => sample.subarray(disk.offset, disk.offset + disk.bytesPresent)));
                const native = support.nativeRun(tolvcut, { image: { name: `sample-title${title}.d88`, bytes } });
                await page.click(`[data-testid=cut-title][data-title="${title}"]`);
                await page.locator(`[data-testid=title-zip][data-title="${title}"]`).waitFor();
                const zip = await download(page, `[data-testid=title-zip][data-title="${title}"]`);
                assert.equal(zip.name, `sample-title${title}.zip`);
                const unpacked = unzipSync(new Uint8Array(zip.bytes));
                assert.deepEqual(Object.keys(unpacked).sort(), [...native.files.map((file) => file.name), 'report.txt'].sort());
                for (const file of native.files) {
                    assert.deepEqual(Buffer.from(unpacked[file.name]), Buffer.from(file.bytes), `title ${title}: ${file.name}`);
                }
                assert.match(new TextDecoder().decode(unpacked['report.txt']), new RegExp(`^tolvcut and d88info on sample-title${title}\\.d88\r\n`));
            }
            // Title 1's MUS100 is not title 2's: the folder's copy is title 2's.
            const folderMus100 = (await download(page, '[data-testid=file][data-name=MUS100] a[download]')).bytes;
            const title1 = unzipSync(new Uint8Array((await download(page, '[data-testid=title-zip][data-title="1"]')).bytes));
            assert.notDeepEqual(Buffer.from(title1.MUS100), folderMus100);
            await axe(page, 'with each title\'s files apart');
            // The zips stay through a change of language.
            await page.click('[data-language=ja]');
            assert.equal(await page.locator('[data-testid=title-zip]').count(), 2);
            assert.match(await page.textContent('[data-testid=title-zip][data-title="1"]'), /^タイトル 1 のファイルをダウンロード/);
            await axe(page, 'with each title\'s files apart, in Japanese');
            await page.click('[data-language=en]');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: where each file comes from: both titles, a title 2 disk without MUS100, a damaged DRIVER replaced', { skip: d88info === undefined && 'no d88info' }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const without = support.withoutTitle2Mus100(sample, (image) => nativeReport(image, ['--json', '--sectors']));
            const cases = [
                [without, 'kept', 'All 17 files complete. Title 1\'s copies of 5 names were replaced by title 2\'s. ' +
                    'MUS100 is title 1\'s: title 2\'s disk A does not hold it.',
                ['MUS100', '0', `complete, from disk 0 (title 1, disk A), not on disk ${without.disk}`]],
                [damaged['data-crc-error.d88'], 'complete', 'All 17 files complete. Title 1\'s copies of 6 names were replaced by title 2\'s. ' +
                    'Disk 0\'s copy of DRIVER may hold damaged bytes; disk 4\'s replaced it.',
                ['DRIVER', '4', 'complete, from disk 4 (title 2, disk A)']],
            ];
            for (const [image, verdict, outcome, [name, disk, words]] of cases) {
                await choose(page, image);
                const result = await shown(page);
                expectNativeResult(result, image);
                assert.equal(result.verdict, verdict, image.name);
                assert.equal(result.outcome, outcome, image.name);
                assert.equal(result.files.find((file) => file.name === name).disk, disk, image.name);
                if (image === without) {
                    assert.match(await page.textContent(`details.disk[data-disk="${without.disk}"] .plan`),
                        /MUS100 0 of 4,096 bytes \(the folder keeps disk 0's\)/);
                    // Under title 1's disk A, the disk that should have replaced it said on its line.
                    assert.equal(await page.evaluate(() => document.querySelector('[data-testid=file][data-name=MUS100]')
                        .closest('ul').previousElementSibling.textContent), 'From disk 0 (title 1, disk A)');
                    assert.equal(await page.textContent('[data-testid=file][data-name=MUS100] .origin'), `not on disk ${without.disk}`);
                }
                const report = new TextDecoder().decode(unzipSync(new Uint8Array((await download(page, '[data-testid=zip]')).bytes))['report.txt']);
                assert.match(report, new RegExp(`\\r\\n  ${name} +[\\d,]+ bytes  ${words.replace(/[()]/g, '\\$&')}\\r\\n`), report);
                for (const sentence of outcome.split(/(?<=\.) (?=[A-Z])/)) {
                    assert.ok(report.includes(`\r\n${sentence}\r\n`), `${sentence} in report.txt`);
                }
            }
            await axe(page, 'with files from two titles');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: the map colours each record by its state and names it on pointing', { skip: d88info === undefined && 'no d88info' }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const cases = [
                ['data-crc-error.d88', 2, 'error'],
                ['deleted-mark.d88', 3, 'deleted'],
                ['size-code-changed.d88', 4, 'size'],
                ['data-crc-error.d88', 0, 'normal'],
            ];
            for (const [name, record, state] of cases) {
                await choose(page, damaged[name]);
                const [drawn, wanted] = await mapPixels(page, 0, [[record, 'centre']], [state]);
                assert.equal(drawn[0], wanted[0], `${name}: record ${record} is drawn as ${state}`);
            }

            // The states differ by more than hue: every two swatches of the
            // legend, drawn by the map's own code, differ somewhere by 3:1 or
            // more, and each stands out from the card at 3:1 or more.
            const legend = await page.evaluate(() => ({
                panel: getComputedStyle(document.querySelector('details.disk')).backgroundColor.match(/\d+/g).slice(0, 3).map(Number),
                swatches: [...document.querySelectorAll('[data-testid=legend] canvas')].map((canvas) => ({
                    state: canvas.dataset.state, pixels: [...canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data],
                })),
            }));
            const luminances = (pixels) => Array.from({ length: pixels.length / 4 }, (_, i) => luminance(pixels.slice(i * 4, i * 4 + 3)));
            const cells = legend.swatches.map(({ state, pixels }) => ({ state, pixels, lum: luminances(pixels) }));
            assert.equal(cells.length, 6);
            for (const cell of cells) {
                assert.ok(contrast(luminance(mostCommon(cell.pixels)), luminance(legend.panel)) >= 3, `${cell.state} against the card`);
            }
            for (const [i, a] of cells.entries()) {
                for (const b of cells.slice(i + 1)) {
                    const most = Math.max(...a.lum.map((value, at) => contrast(value, b.lum[at])));
                    assert.ok(most >= 3, `${a.state} and ${b.state} differ at most ${most.toFixed(2)}:1`);
                }
            }

            // The records of the files tolvcut cuts wear a frame: DRIVER is R 2 to R 7 of slot 0.
            await choose(page, sampleImage);
            const [edges, [frame, normal]] = await mapPixels(page, 0, [0, 1, 6, 7].map((record) => [record, 'edge']), ['catalogued', 'normal']);
            assert.deepEqual(edges, [normal, frame, frame, normal]);

            const report = nativeReport(damaged['data-crc-error.d88'], ['--json', '--sectors']);
            const sector = report.disks[0].tracks[0].sectors[2];
            await choose(page, damaged['data-crc-error.d88']);
            const { Left, Top, Cell } = await page.evaluate(() => DiskMapGeometry);
            await openDetails(page);
            await page.locator('[data-testid=map][data-disk="0"] canvas')
                .hover({ position: { x: Left + Cell / 2, y: Top + 2 * Cell + Cell / 2 } });
            const tip = await page.textContent('#tooltip');
            assert.ok(await page.isVisible('#tooltip'));
            assert.ok(tip.includes(`C ${sector.c}  H ${sector.h}  R ${sector.r}  N ${sector.n}`), tip);
            assert.ok(tip.includes('status 0xB0'), tip);
            assert.ok(tip.includes(`data size ${sector.size} bytes`), tip);
            assert.ok(tip.includes(`(${sector.offset})`), tip);
            assert.ok(tip.includes('sector-status'), tip);
            assert.ok(tip.includes('part of DRIVER'), tip);
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: a map by keyboard and by touch, its records as a table, a record in hex', { skip: d88info === undefined && 'no d88info' }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US', { width: 1280, height: 800 }, { hasTouch: true });
            const image = damaged['data-crc-error.d88'];
            await choose(page, image);
            const report = nativeReport(image, ['--json', '--sectors']);
            const sectors = report.disks[0].tracks[0].sectors;
            const map = '[data-testid=map][data-disk="0"]';
            await openDetails(page);
            await page.focus(`${map} canvas`);
            await page.keyboard.press('ArrowDown');
            await page.keyboard.press('ArrowDown');
            assert.match(await page.textContent(`${map} .map-where`), /track slot 0, record 2 · C \d+ {2}H \d+ {2}R 3/);
            await axe(page, 'with a map focused');
            await page.keyboard.press('Enter');
            const details = await page.textContent(`${map} [data-testid=record]`);
            assert.ok(details.includes(`R ${sectors[2].r}`) && details.includes('status 0xB0') && details.includes('part of DRIVER'), details);
            // The record named as d88info names the records of a file, by the one rule for damage.
            assert.ok(details.includes(`damaged: slot 0 R ${sectors[2].r} data CRC error`), details);
            if (sectors[2].dataOffset !== undefined) {
                const data = image.bytes.subarray(sectors[2].dataOffset, sectors[2].dataOffset + sectors[2].size);
                const dump = await page.textContent(`${map} [data-testid=hex]`);
                const first = [...data.subarray(0, 8)].map((byte) => byte.toString(16).padStart(2, '0')).join(' ');
                assert.ok(dump.startsWith(`00000000  ${first}`), dump.slice(0, 80));
                assert.equal(dump.split('\n').length, Math.ceil(data.length / 16));
            }
            // Right moves to the next slot, the same record.
            await page.keyboard.press('ArrowRight');
            assert.match(await page.textContent(`${map} .map-where`), new RegExp(`track slot ${report.disks[0].tracks[1].slot}, record 2 `));

            // A tap on record 5 of slot 0 shows it.
            const { Left, Top, Cell } = await page.evaluate(() => DiskMapGeometry);
            await page.locator(`${map} canvas`).tap({ position: { x: Left + Cell / 2, y: Top + 5 * Cell + Cell / 2 } });
            const tapped = await page.textContent(`${map} [data-testid=record]`);
            assert.ok(tapped.includes('track slot 0, record 5') && tapped.includes(`R ${sectors[5].r}`), tapped);

            // The table is made when the details' toggle event comes, some
            // time after the click: its rows are counted once it is there.
            await page.click(`${map} [data-testid=records-table] summary`);
            await page.locator(`${map} [data-testid=records-table] table`).waitFor({ state: 'attached' });
            const rows = await page.locator(`${map} [data-testid=records-table] tbody tr`).count();
            assert.equal(rows, report.disks[0].sectorCount);
            const row = await page.locator(`${map} [data-testid=records-table] tbody tr`).nth(2).textContent();
            assert.ok(row.includes('0xB0') && row.includes('DRIVER') && row.includes('sector-status'), row);
            await axe(page, 'with a record shown and the records table open');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: at 390 px the map zooms to cells a finger can hit', { skip: d88info === undefined && 'no d88info' }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US', { width: 390, height: 844 }, { hasTouch: true });
            const image = damaged['data-crc-error.d88'];
            await choose(page, image);
            const sectors = nativeReport(image, ['--json', '--sectors']).disks[0].tracks[0].sectors;
            await openDetails(page);
            const map = '[data-testid=map][data-disk="0"]';
            const { Left, Top, Cell } = await page.evaluate(() => DiskMapGeometry);
            const width = () => page.locator(`${map} canvas`).evaluate((canvas) => parseFloat(canvas.style.width));
            const before = await width();
            await page.click(`${map} [data-testid=map-zoom]`);
            const zoom = (await width()) / before;
            assert.equal(await page.getAttribute(`${map} [data-testid=map-zoom]`, 'aria-pressed'), 'true');
            assert.ok((Cell - 1) * zoom >= 24, `a zoomed cell is ${(Cell - 1) * zoom} px`);
            // A tap on record 5 of slot 0, zoomed: that record shows.
            const at = (value) => value * zoom;
            await page.locator(`${map} canvas`).tap({ position: { x: at(Left + Cell / 2), y: at(Top + 5 * Cell + Cell / 2) } });
            const tapped = await page.textContent(`${map} [data-testid=record]`);
            assert.ok(tapped.includes('track slot 0, record 5') && tapped.includes(`R ${sectors[5].r}`), tapped);
            assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390, 'the map scrolls in its own box');
            await axe(page, 'a zoomed map at 390 px');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: 390 px wide in both languages, nothing overflows', async () => {
            for (const locale of ['en-US', 'ja-JP']) {
                const { context, page, watch } = await openPage(browser, `${origin}/index.html`, locale, { width: 390, height: 844 });
                const widths = [];
                widths.push(await page.evaluate(() => document.documentElement.scrollWidth));
                await choose(page, [sampleImage, damaged['truncated-in-driver.d88'], damaged['not-a-disk.txt']]);
                await page.evaluate(() => document.querySelectorAll('details').forEach((node) => { node.open = true; }));
                widths.push(await page.evaluate(() => document.documentElement.scrollWidth));
                assert.deepEqual(widths, [390, 390], locale);
                if (d88info !== undefined) {
                    // A record's hex dump: fewer bytes a line, its printable column in sight.
                    const map = '[data-testid=result] [data-testid=map][data-disk="0"]';
                    await page.focus(`${map} canvas`);
                    await page.keyboard.press('Enter');
                    const dump = await page.locator(`${map} [data-testid=hex]`).evaluate((node) => ({
                        perLine: Number(node.dataset.bytesPerLine), lines: node.textContent.split('\n').length,
                        fits: node.scrollWidth <= node.clientWidth, first: node.textContent.split('\n')[0],
                    }));
                    assert.ok(dump.fits && dump.perLine < 16, JSON.stringify(dump));
                    assert.equal(dump.lines, 256 / dump.perLine);
                    assert.match(dump.first, new RegExp(`\\|.{${dump.perLine}}\\|$`));
                }
                await axe(page, `after three results in ${locale} at 390 px`);
                expectQuiet(watch, served);
                await context.close();
            }
        });

        await t.test('served: a run cancelled, then the next file', async () => {
            const image = path.join(scratch, 'bench64.d88');
            const made = spawnSync(path.join(support.nativeBuild, 'bench', 'makebenchimage'), ['64', image, image + '.manifest']);
            assert.equal(made.status, 0, String(made.stderr));
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const second = path.join(scratch, 'sample.d88');
            fs.writeFileSync(second, sample);
            // Cancel is pressed the moment d88info starts on the large image.
            await page.evaluate((selector) => {
                const node = document.querySelector(selector);
                new MutationObserver((changes, observer) => {
                    if (node.dataset.phase === 'inspecting') {
                        observer.disconnect();
                        const cancel = document.querySelector('[data-testid=cancel]');
                        window.cancelWasShown = cancel.offsetParent !== null;
                        cancel.click();
                    }
                }).observe(node, { attributes: true, attributeFilter: ['data-phase'] });
            }, activity);
            await page.setInputFiles('input[type=file]', [image, second]);
            await page.waitForFunction((selector) => {
                const { dataset } = document.querySelector(selector);
                return dataset.run === '1' && dataset.busy === 'false';
            }, activity);
            assert.match(await page.textContent('#phase'), /Cancelled while working on bench64\.d88.*1 more file was not handled/);
            assert.ok(await page.evaluate(() => window.cancelWasShown), 'the cancel button is shown while a program runs');
            // tolvcut was done, d88info not: the files are there, said to be unchecked, in the zip's report too.
            const cancelled = await shown(page);
            assert.equal(cancelled.status, '', 'the activity line says it was cancelled');
            assert.equal(cancelled.verdict, 'unchecked');
            assert.match(cancelled.outcome, /^17 files cut\. They were not checked: the inspection was cancelled/);
            assert.ok(cancelled.files.every((file) => file.state === 'unchecked'), JSON.stringify(cancelled.files));
            const report = new TextDecoder().decode(unzipSync(new Uint8Array((await download(page, '[data-testid=zip]')).bytes))['report.txt']);
            assert.match(report, /They were not checked/);
            assert.match(report, /MUS100 +4,096 bytes +not checked/);
            await choose(page, sampleImage);
            const result = await shown(page);
            assert.deepEqual(result.sections, ['sample.d88']);
            expectNativeResult(result, sampleImage);
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('from disk: the programs on the page\'s own thread, a second file offline, in Japanese', async () => {
            const url = pathToFileURL(path.join(support.site, 'index.html')).href;
            const { context, page, watch } = await openPage(browser, url, 'ja-JP', { width: 1000, height: 800 });
            assert.equal(await page.getAttribute('html', 'lang'), 'ja');
            await choose(page, sampleImage);
            expectNativeResult(await shown(page), sampleImage);
            assert.equal(await page.getAttribute(activity, 'data-programs'), 'page', 'from disk, the programs run on the page\'s thread');
            await context.setOffline(true);
            const short = d88info === undefined ? damaged['size-code-changed.d88'] : oneDisk['short-driver.d88'];
            await choose(page, short);
            const second = await shown(page);
            assert.equal(await page.getAttribute(activity, 'data-run'), '2');
            expectNativeResult(second, short);
            assert.equal(second.status, '');
            assert.equal(await page.textContent('#phase'), '完了: イメージ 1 件を処理しました。');
            if (d88info !== undefined) {
                assert.equal(second.outcome, 'ファイル 4 個を切り出しました。1 個のファイルが不完全です。');
                // The Japanese font has no bold: the outcome stands out by size, not weight.
                const look = await page.evaluate(() => {
                    const style = getComputedStyle(document.querySelector('[data-testid=outcome]'));
                    return { weight: style.fontWeight, size: parseFloat(style.fontSize), body: parseFloat(getComputedStyle(document.body).fontSize) };
                });
                assert.equal(look.weight, '400');
                assert.ok(look.size > look.body * 1.15, JSON.stringify(look));
            }
            assert.doesNotMatch(second.outcome + second.report, /。 /, 'Japanese sentences joined without spaces');
            if (d88info !== undefined) {
                // d88info's problems in Japanese.
                assert.match(second.report, /サイズコード N の示す/);
                assert.match(second.report, /tolvcut が書き出すファイルが/);
            }
            await page.screenshot({ path: screenshotPath(), fullPage: true, clip: { x: 0, y: 0, width: 1000, height: 1500 } });

            await choose(page, sampleImage);
            await page.click('[data-language=en]');
            assert.equal(await page.getAttribute('html', 'lang'), 'en');
            assert.equal((await shown(page)).outcome, 'All 17 files complete. Title 1\'s copies of 6 names were replaced by title 2\'s.');
            expectQuiet(watch, [pathToFileURL(support.site).href + '/', 'blob:', 'data:']);
            await context.close();
        });

        await t.test('served: two dumps compared', { skip: d88info === undefined && 'no d88info' }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const compareBoth = async (a, b) => {
                const native = support.nativeRun(d88info, { args: ['--json', '--compare', `../image/a/${a.name}`, `../image/b/${b.name}`],
                    images: [['a', a], ['b', b]] });
                assert.equal(native.status, 3);
                await page.check('#compare');
                await choose(page, [a, b]);
                const shownThere = await page.evaluate(() => {
                    const section = document.querySelector('[data-testid=comparison]');
                    return {
                        outcome: section.querySelector('[data-testid=compare-outcome]').textContent,
                        files: [...section.querySelectorAll('[data-testid=compare-file]')].map((row) => ({
                            name: row.dataset.name, disk: row.dataset.disk, take: row.dataset.take,
                            cells: [...row.querySelectorAll('td')].map((cell) => cell.textContent),
                        })),
                        differences: section.querySelectorAll('.differences tbody tr').length,
                        results: [...document.querySelectorAll('[data-testid=result]')].map((node) => node.dataset.name),
                        merge: document.querySelector('[data-testid=merge]').dataset.outcome,
                    };
                });
                return { report: JSON.parse(Buffer.from(native.stdout).toString()), comparison: shownThere };
            };
            // Each file with its disk and d88info's take: the page keeps no rule of its own.
            const expectFiles = (report, comparison) => {
                const place = (side) => (side ? `title ${side.title}, disk ${side.disk}` : 'not recognised');
                assert.deepEqual(comparison.files.map(({ name, disk, take, cells }) => [name, disk, take, cells[1]]),
                    report.disks.flatMap((pair) => pair.files.map((file) => [file.name, String(pair.index), file.take,
                        `disk ${pair.index} (${place(pair.tolvcutA)})`])));
            };

            const a = { name: 'first.d88', bytes: oneDisk['damaged-driver.d88'].clean };
            const b = { name: 'second.d88', bytes: Uint8Array.from(oneDisk['damaged-driver.d88'].bytes) };
            b.bytes[oneDisk['damaged-driver.d88'].dataAt] ^= 0xff;
            const { report, comparison } = await compareBoth(a, b);
            const differences = report.disks.flatMap((disk) => disk.differences);
            assert.equal(comparison.outcome, `The two dumps differ in ${differences.length} places.`);
            assert.equal(comparison.differences, differences.length);
            expectFiles(report, comparison);
            assert.deepEqual(comparison.files.find((file) => file.name === 'DRIVER').take, 'A', 'B\'s DRIVER is damaged');
            assert.deepEqual(comparison.results, ['first-merged.d88', 'first.d88', 'second.d88'],
                'the merged image first, then each dump with its own result');
            assert.equal(comparison.merge, d88merge === undefined ? 'missing' : 'clean', 'A\'s DRIVER mends B\'s');
            await axe(page, 'with a comparison');

            // Both titles: MUS100 of title 1 the same, title 2's not, told apart by their disks.
            const plan = nativeReport(sampleImage, ['--json', '--sectors']).disks[4].tolvcut.files.find((file) => file.name === 'MUS100');
            const changed = { name: 'changed.d88', bytes: Uint8Array.from(sample) };
            changed.bytes[plan.sectors[0].offset + 16] ^= 0xff;
            const both = await compareBoth({ name: 'sample.d88', bytes: sample }, changed);
            expectFiles(both.report, both.comparison);
            assert.deepEqual(both.comparison.files.filter((file) => file.name === 'MUS100').map(({ cells }) => [cells[1], cells[4]]), [
                ['disk 0 (title 1, disk A)', 'the same from both'],
                ['disk 4 (title 2, disk A)', 'they differ, and neither is known to be the right one: see the differences'],
            ]);
            // Two undamaged copies that differ: a conflict, the image written and not clean.
            assert.equal(both.comparison.merge, d88merge === undefined ? 'missing' : 'not-clean');
            assert.match(await page.textContent('[data-testid=merge-outcome]'), d88merge === undefined ? /is not part of this build/ : /but it is not clean/);
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: a merge leads with the merged image, the comparison folded to the files that differ, at 1280 and 390 px', { skip: d88merge === undefined && 'no d88merge' }, async () => {
            const [a, b] = support.complementaryDumps(sample, (image) => nativeReport(image, ['--json', '--sectors']));
            for (const [viewport, locale] of [[{ width: 1280, height: 800 }, 'en-US'], [{ width: 390, height: 844 }, 'ja-JP']]) {
                const { context, page, watch } = await openPage(browser, `${origin}/index.html`, locale, viewport);
                await page.check('#compare');
                await choose(page, [a, b]);
                const seen = await page.evaluate(() => {
                    const order = [...document.querySelectorAll('#results > *')].map((node) => node.dataset.testid + (node.dataset.name ? ' ' + node.dataset.name : ''));
                    const rows = [...document.querySelectorAll('[data-testid=compare-file]')];
                    const download = document.querySelector('[data-testid=merged-image]').getBoundingClientRect();
                    const verdict = document.querySelector('[data-testid=result] [data-testid=outcome]').getBoundingClientRect();
                    const same = document.querySelector('[data-testid=compare-same]');
                    return {
                        order, downloads: [...document.querySelectorAll('.button.primary')].filter((node) => node.offsetParent !== null).length,
                        shownRows: rows.filter((row) => row.offsetParent !== null).map((row) => row.dataset.take),
                        hiddenRows: rows.filter((row) => row.offsetParent === null).map((row) => row.dataset.take),
                        same: same && { count: Number(same.dataset.count), text: same.querySelector('span').textContent },
                        download: download.bottom, verdict: verdict.bottom, width: document.documentElement.scrollWidth,
                        comparison: document.querySelector('[data-testid=comparison]').getBoundingClientRect().top,
                        tablesFit: [...document.querySelectorAll('[data-testid=overview] .table-scroll, [data-testid=comparison] > .table-scroll')]
                            .map((node) => node.scrollWidth <= node.clientWidth),
                    };
                });
                assert.deepEqual(seen.order, ['merge', 'result first-merged.d88', 'comparison', 'result first.d88', 'result second.d88']);
                // At 1280 px both on the first screen; at 390 px, where the page's
                // own header takes most of it, the download the first control after it.
                const screens = viewport.width < 400 ? 1.5 : 1;
                assert.ok(seen.download < viewport.height * screens, `the merged image's download: ${seen.download}`);
                assert.ok(viewport.width < 400 || seen.verdict < viewport.height, `its verdict on the first screen: ${seen.verdict}`);
                assert.ok(seen.download < seen.comparison, 'the download above the comparison');
                assert.deepEqual([...new Set(seen.shownRows)], ['neither'], 'only the files that differ are shown');
                assert.ok(seen.hiddenRows.length > 0 && seen.hiddenRows.every((take) => take === 'same'));
                assert.equal(seen.same.count, seen.hiddenRows.length);
                assert.equal(seen.same.text, locale === 'en-US' ? `${seen.hiddenRows.length} files the same` : `同じファイル ${seen.hiddenRows.length} 個`);
                // The merged image, its files' zip and each dump's zip: no zip of all.
                assert.equal(seen.downloads, 4);
                assert.equal(seen.width, viewport.width, 'nothing scrolls sideways');
                assert.deepEqual(seen.tablesFit, [true, true], 'the overview and the comparison fit, no table scrolls sideways');
                t.diagnostic(`a merge at ${viewport.width} px: the merged image's download ends at y = ${Math.round(seen.download)}, ` +
                    `its verdict at ${Math.round(seen.verdict)}; the page ${await page.evaluate(() => document.documentElement.scrollHeight)} px tall`);
                await page.click('[data-testid=compare-same] button');
                assert.equal(await page.locator('[data-testid=compare-file]:visible').count(), seen.shownRows.length + seen.hiddenRows.length);
                await axe(page, `a merge led by the merged image, ${locale}`);
                expectQuiet(watch, served);
                await context.close();
            }
        });

        await t.test('served: the answer first: the details folded, the result said to assistive technology', async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            await choose(page, sampleImage);
            const folded = await page.evaluate(() => ({
                height: document.documentElement.scrollHeight,
                open: document.querySelector('[data-testid=details]').open,
                inside: ['[data-testid=messages]', 'details.disk', '[data-testid=map]']
                    .every((selector) => document.querySelector(selector).closest('[data-testid=details]') !== null),
                above: ['[data-testid=outcome]', '[data-testid=file]', '[data-testid=zip]']
                    .every((selector) => document.querySelector(selector).closest('[data-testid=details]') === null),
            }));
            assert.deepEqual([folded.open, folded.inside, folded.above], [false, true, true]);
            assert.ok(folded.height < 1600, `sample.d88 with its details folded: ${folded.height} px`);
            t.diagnostic(`sample.d88 at 1280 px, its details folded: ${folded.height} px tall`);
            assert.equal(await page.textContent('[data-testid=announce]'), 'sample.d88: all 17 files complete');
            assert.equal(await page.getAttribute('[data-testid=announce]', 'role'), 'status');
            // The fold stays open when the page changes language.
            await page.click('[data-testid=details] > summary');
            await page.click('[data-language=ja]');
            assert.equal(await page.evaluate(() => document.querySelector('[data-testid=details]').open), true);
            await axe(page, 'the details open, in Japanese');
            await choose(page, [sampleImage, damaged['truncated-in-half.d88']]);
            assert.equal(await page.textContent('[data-testid=announce]'),
                d88info === undefined ? 'sample.d88: 未検査、truncated-in-half.d88: 未検査' : 'sample.d88: 17 個のファイルすべて完全、truncated-in-half.d88: ダンプが不完全');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: two dumps with complementary damage merged, the merged image cut whole', { skip: d88merge === undefined && 'no d88merge' }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const [a, b] = support.complementaryDumps(sample, (image) => nativeReport(image, ['--json', '--sectors']));
            const native = support.nativeRun(d88merge, {
                images: [['A', a], ['B', b]], args: ['--output=first-merged.d88', '../image/A/first.d88', '../image/B/second.d88'],
            });
            assert.equal(native.status, 0, 'the native merge is clean');
            const merged = { name: 'first-merged.d88', bytes: native.files[0].bytes };
            await page.check('#compare');
            await choose(page, [a, b]);

            const merge = await mergeShown(page);
            assert.equal(merge.outcome, 'clean');
            assert.equal(merge.said, 'd88merge merged the two into first-merged.d88, taking each record from a dump that read it cleanly: the merged image is clean.');
            // As it printed it, with the names the user gave in place of the
            // page's paths; the WebAssembly d88merge has no hashing library,
            // so its report leaves the SHA-1 line out.
            assert.equal(merge.report, new TextDecoder().decode(native.combined).replace(/merged image: SHA-1 [0-9a-f]{40}\n/, '')
                .replace('../image/A/first.d88', 'first.d88').replace('../image/B/second.d88', 'second.d88'), 'd88merge\'s report as it printed it');
            assert.doesNotMatch(merge.report, /\.\.\/image\//, 'no path of the page\'s own');
            assert.match(merge.report, /MUS103: clean \(slot 26 R 6 from B\)/);
            assert.ok(merge.comparisonAfterMerged, 'the merge leads, the merged image\'s result next, then the comparison');
            assert.ok(merge.download);
            assert.equal(merge.next, 'first-merged.d88', 'the merged image\'s own result follows the merge');
            assert.deepEqual(merge.results, ['first-merged.d88', 'first.d88', 'second.d88']);

            // The download, by keyboard: the native d88merge's file, byte for byte.
            await page.focus('[data-testid=merged-image]');
            const [file] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
            assert.equal(file.suggestedFilename(), 'first-merged.d88');
            assert.deepEqual(fs.readFileSync(await file.path()), Buffer.from(merged.bytes));

            // The merged image through the same view as any image: every file
            // complete, MUS103 the clean sample's, where each dump's copy is damaged.
            const result = await shown(page, 'first-merged.d88');
            expectNativeResult(result, merged);
            expectNativeReport(result, merged);
            assert.equal(result.verdict, 'complete');
            assert.ok(result.files.length === 17 && result.files.every((file) => file.state === 'complete'), JSON.stringify(result.files));
            const clean = support.nativeRun(tolvcut, { image: sampleImage }).files.find((each) => each.name === 'MUS103');
            const section = '[data-testid=result][data-name="first-merged.d88"]';
            const mus103 = await download(page, `${section} [data-testid=file][data-name=MUS103] a[download]`);
            assert.deepEqual(mus103.bytes, Buffer.from(clean.bytes), 'MUS103 as the undamaged original');
            for (const dump of [a, b]) {
                const its = await shown(page, dump.name);
                assert.equal(its.files.find((each) => each.name === 'MUS103').state, 'damaged', dump.name);
            }
            assert.equal(await page.textContent('#phase'), 'Done: 3 images handled.');
            await axe(page, 'with a comparison and a merge');

            await page.click('[data-language=ja]');
            assert.equal(await page.textContent('[data-testid=merge] h2'), '2 つのダンプの統合 (d88merge)');
            assert.match(await page.textContent('[data-testid=merge-outcome]'), /^d88merge は 2 つのダンプを first-merged\.d88 に統合しました。/);
            assert.equal(await page.textContent('[data-testid=merged-image]'), '統合したイメージをダウンロード (first-merged.d88)');
            await axe(page, 'with a merge, in Japanese');

            // A file that is no D88 image: d88merge writes nothing and says why.
            await choose(page, [sampleImage, damaged['not-a-disk.txt']]);
            const failed = await mergeShown(page);
            assert.deepEqual([failed.outcome, failed.download, failed.report, failed.results],
                ['failed', false, null, ['sample.d88', 'not-a-disk.txt']]);
            assert.equal(failed.said, 'd88merge は 2 つを統合できませんでした: d88merge: not-a-disk.txt: not merged: it does not look like a D88 image');
            await axe(page, 'with a merge that wrote nothing');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('from disk: two dumps merged on the page\'s own thread', { skip: d88merge === undefined && 'no d88merge' }, async () => {
            const url = pathToFileURL(path.join(support.site, 'index.html')).href;
            const { context, page, watch } = await openPage(browser, url, 'en-US');
            const [a, b] = support.complementaryDumps(sample, (image) => nativeReport(image, ['--json', '--sectors']));
            await page.check('#compare');
            await choose(page, [a, b]);
            assert.equal(await page.getAttribute(activity, 'data-programs'), 'page');
            const merged = await mergeShown(page);
            assert.deepEqual([merged.outcome, merged.download, merged.results],
                ['clean', true, ['first-merged.d88', 'first.d88', 'second.d88']]);
            assert.equal((await shown(page, 'first-merged.d88')).verdict, 'complete');
            expectQuiet(watch, [pathToFileURL(support.site).href + '/', 'blob:', 'data:']);
            await context.close();
        });

        await t.test('served: a page built without d88merge says so where the merge would be', { skip: d88merge === undefined && 'no d88merge' }, async () => {
            const without = path.join(scratch, 'site-without-d88merge');
            fs.cpSync(support.site, without, { recursive: true, filter: (source) => path.basename(source) !== 'd88merge.js' });
            const own = await serveSite(without);
            const { context, page, watch } = await openPage(browser, `${own.origin}/index.html`, 'en-US');
            const [a, b] = support.complementaryDumps(sample, (image) => nativeReport(image, ['--json', '--sectors']));
            await page.check('#compare');
            await choose(page, [a, b]);
            const merge = await mergeShown(page);
            assert.equal(merge.outcome, 'missing');
            assert.equal(merge.said, 'The merger d88merge is not part of this build of the page, so the two dumps are not merged.');
            assert.equal(merge.download, false);
            assert.deepEqual(merge.results, ['first.d88', 'second.d88']);
            await axe(page, 'without d88merge');
            expectQuiet(watch, [own.origin + '/', 'blob:' + own.origin + '/', 'data:']);
            await context.close();
            await own.stop();
        });

        await t.test('served: the hashes of the image and of each file, on the page and in report.txt', async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            await choose(page, sampleImage);
            const native = support.nativeRun(tolvcut, { image: sampleImage });
            const shownHashes = await page.evaluate(() => ({
                image: { ...document.querySelector('[data-testid=image-hash]').dataset },
                files: Object.fromEntries([...document.querySelectorAll('[data-testid=file]')]
                    .filter((item) => item.querySelector('[data-testid=file-hash]') !== null)
                    .map((item) => [item.dataset.name, { ...item.querySelector('[data-testid=file-hash]').dataset }])),
            }));
            const wanted = (bytes) => ({ crc32: hexCrc32(bytes), sha1: sha1Hex(bytes) });
            assert.deepEqual(shownHashes.image, { testid: 'image-hash', ...wanted(sample) });
            assert.deepEqual(Object.keys(shownHashes.files).sort(), native.files.map((file) => file.name).sort());
            for (const file of native.files) {
                assert.deepEqual(shownHashes.files[file.name], { testid: 'file-hash', ...wanted(file.bytes) }, file.name);
            }
            const lines = reportLines((await unzipped(page, '[data-testid=zip]'))['report.txt']);
            const { crc32, sha1 } = wanted(sample);
            assert.ok(lines.includes(`sample.d88: ${sample.length.toLocaleString('en')} bytes, CRC-32 ${crc32}  SHA-1 ${sha1}`), 'the image\'s hashes');
            for (const file of native.files) {
                const at = lines.findIndex((line) => line.startsWith(`  ${file.name} `));
                const hashes = wanted(file.bytes);
                assert.equal(lines[at + 1].trim(), `CRC-32 ${hashes.crc32}  SHA-1 ${hashes.sha1}`, file.name);
            }
            await axe(page, 'with the hashes');
            // In Japanese too, the same values.
            await page.click('[data-language=ja]');
            assert.equal(await page.getAttribute('[data-testid=image-hash]', 'data-sha1'), sha1);
            await axe(page, 'with the hashes, in Japanese');

            // A list given alone is no image: it is kept, and checks the next image, whose part says what came of it.
            await page.click('[data-language=en]');
            await page.setInputFiles('input[type=file]', [asFile({ name: 'verified.dat', bytes: Buffer.from('<datafile/>\n') })]);
            assert.equal(await page.textContent('#phase'), 'Lists kept for the next images: verified.dat.');
            await choose(page, sampleImage);
            assert.deepEqual((await shown(page)).sections, ['sample.d88']);
            assert.equal(await page.locator('[data-testid=matches] h3').textContent(), 'Known dumps (the lists given)');
            assert.ok(await page.locator('[data-testid=match]').count() > 0);
            await axe(page, 'with a list given');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: a list given beside the image, matched as d88info --match does', { skip: !support.matchesLists() && 'this d88info has no --match' }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const list = {
                name: 'verified.dat',
                bytes: Buffer.from('<?xml version="1.0"?>\n<datafile>\n<header><name>verified</name><description>verified</description>' +
                    '<version>1</version><author>test</author></header>\n<game name="sample"><description>The sample</description>' +
                    `<rom name="sample.d88" size="${sample.length}" crc="${hexCrc32(sample)}" sha1="${sha1Hex(sample)}"/></game>\n` +
                    // Of the sample's name and size, but not its hashes.
                    `<game name="disk0"><description>Another dump</description><rom name="sample.d88" size="${sample.length}" crc="00000000" sha1="${'0'.repeat(40)}"/></game>\n` +
                    '</datafile>\n'),
            };
            const before = Number(await page.getAttribute(activity, 'data-run'));
            await page.setInputFiles('input[type=file]', [sampleImage, list].map(asFile));
            await waitForRuns(page, before + 1, Date.now());
            const matches = () => page.evaluate(() => [...document.querySelectorAll('[data-testid=match]')].map((item) => item.textContent));
            const report = nativeReport(sampleImage);
            const said = await matches();
            assert.equal(said[0], 'the whole file: the same as sample (“The sample”) in verified.dat, sample.d88');
            assert.match(said[1], /^the whole file: differs from disk0 \(“Another dump”\) in verified\.dat, sample\.d88: /);
            assert.deepEqual(said.slice(2), report.disks.map((disk) => `disk ${disk.index}: nothing matches`));
            const lines = reportLines((await unzipped(page, '[data-testid=zip]'))['report.txt']);
            const at = lines.indexOf('Known dumps (the lists given)');
            assert.ok(at > 0, 'the matches in report.txt');
            assert.deepEqual(lines.slice(at + 1, at + 1 + said.length), said.map((line) => `  ${line}`));
            await axe(page, 'with a list matched');

            // A list given alone is kept for the next image; an .xml that is no list shows d88info's error.
            await page.setInputFiles('input[type=file]', [asFile({ name: 'notes.xml', bytes: Buffer.from('<html><body/></html>\n') })]);
            assert.match(await page.textContent('#phase'), /notes\.xml/);
            await choose(page, sampleImage);
            const failed = await matches();
            assert.equal(failed.length, 1);
            assert.match(failed[0], /^The lists could not be read: .*notes\.xml/);
            await axe(page, 'with a list that is no list');

            // An image of one disk that fills the file: the whole file and the disk are one range, hashed and matched alike.
            const disk0 = sample.subarray(0, report.disks[1].offset);
            const one = { name: 'disk0.d88', bytes: disk0 };
            const listOne = {
                name: 'one.dat',
                bytes: Buffer.from('<?xml version="1.0"?>\n<datafile>\n<game name="disk0"><description>The first disk</description>' +
                    `<rom name="disk0.d88" size="${disk0.length}" crc="${hexCrc32(disk0)}" sha1="${sha1Hex(disk0)}"/></game>\n</datafile>\n`),
            };
            const runs = Number(await page.getAttribute(activity, 'data-run'));
            await page.setInputFiles('input[type=file]', [one, listOne].map(asFile));
            await waitForRuns(page, runs + 1, Date.now());
            assert.deepEqual(await matches(), ['the whole file: the same as disk0 (“The first disk”) in one.dat, disk0.d88',
                'disk 0: the same as disk0 (“The first disk”) in one.dat, disk0.d88']);
            expectQuiet(watch, served);
            await context.close();
        });

        const catalogued = path.resolve(support.top, '../shared/catalogued/mz2500-brown-unk6.d88');
        const mz2500 = '/usr/share/games/mame/hash/mz2500.xml';
        const withoutReal = !support.matchesLists() ? 'this d88info has no --match'
            : !fs.existsSync(catalogued) ? 'no ../shared/catalogued' : !fs.existsSync(mz2500) && 'no mame-data';
        await t.test('served: a real image and the real list that lists it', { skip: withoutReal }, async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const image = { name: path.basename(catalogued), bytes: fs.readFileSync(catalogued) };
            const before = Number(await page.getAttribute(activity, 'data-run'));
            const list = { name: path.basename(mz2500), bytes: fs.readFileSync(mz2500) };
            await page.setInputFiles('input[type=file]', [image, list].map(asFile));
            await waitForRuns(page, before + 1, Date.now());
            const said = await page.evaluate(() => [...document.querySelectorAll('[data-testid=match]')].map((item) => item.textContent));
            // The whole file, one trailing byte included, is the entry; its disk alone is nothing listed.
            assert.deepEqual(said, ['the whole file: the same as unk6 (“Unknown Disk 6 (Brown)”) in mz2500.xml, unk6.d88',
                ...nativeReport(image).disks.map((disk) => `disk ${disk.index}: nothing matches`)]);
            await axe(page, 'a real image matched');
            expectQuiet(watch, served);
            await context.close();
        });

        await t.test('served: offline, the page reloads from its service worker', async () => {
            const own = await serveSite();
            const { context, page, watch } = await openPage(browser, `${own.origin}/index.html`, 'en-US');
            await page.evaluate(() => navigator.serviceWorker.ready);
            const manifest = await page.evaluate(() => fetch(document.querySelector('link[rel=manifest]').href).then((response) => response.json()));
            assert.equal(manifest.short_name, 'tolvcut');
            await own.stop();
            await context.setOffline(true);
            await page.reload();
            await choose(page, sampleImage);
            expectNativeResult(await shown(page), sampleImage);
            // The reload's own failures to reach the network are expected; nothing else.
            assert.deepEqual(watch.errors.filter((text) => !/net::ERR_/.test(text)), []);
            await context.close();
        });

        await t.test('served: the 64-disk image of 22 MB', async () => {
            const image = path.join(scratch, 'bench64.d88');
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            await choose(page, sampleImage);  // the first run pays for compiling
            await page.evaluate(() => { window.longestTask = 0; });
            const times = await choose(page, image);
            const longest = await page.evaluate(() => window.longestTask);
            t.diagnostic(`the 64-disk image (${fs.statSync(image).size} bytes): outcome shown after ${Math.round(times.outcome)} ms, ` +
                `d88info's report after ${Math.round(times.report)} ms, maps drawn after ${Math.round(times.maps)} ms; ` +
                (longest === 0 ? 'no main-thread task of 50 ms or more' : `longest main-thread task ${Math.round(longest)} ms`));
            const result = await shown(page);
            assert.equal(result.exit, '0');
            assert.equal(result.files.length, 17);
            assert.equal(result.canvases, 64);
            if (d88info !== undefined) {
                assert.equal(result.recognised, '64 of 64 disks recognised: title 2: 32 × disk A, 32 × disk B.');
            }
            const open = await page.evaluate(() => document.querySelectorAll('details.disk[open]').length);
            assert.equal(open, 0, 'the cards of 64 disks start folded');
            expectQuiet(watch, served);
            await context.close();
        });

        // 287 disks, 100 MB: twice, each time with a result on the page
        // before it. The tasks are printed, not asserted.
        await t.test('served: the 287-disk image of 100 MB, the disks tolvcut does not read', async () => {
            const image = bigImage(scratch);
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            await choose(page, sampleImage);
            for (const run of ['first', 'second']) {
                await page.evaluate(() => { window.longestTask = 0; });
                const times = await choose(page, image);
                const longest = await page.evaluate(() => window.longestTask);
                t.diagnostic(`the 287-disk image (${fs.statSync(image).size} bytes), ${run} run: outcome after ${Math.round(times.outcome)} ms, ` +
                    `maps drawn after ${Math.round(times.maps)} ms; ` +
                    (longest === 0 ? 'no main-thread task of 50 ms or more' : `longest main-thread task ${Math.round(longest)} ms`));
            }
            const result = await shown(page);
            assert.equal(result.files.length, 17);
            if (d88info !== undefined) {
                assert.equal(result.recognised, '64 of 287 disks recognised: title 2: 32 × disk A, 32 × disk B. ' +
                    'tolvcut reads only the first 64 disks of a file: 223 more disks were not read.');
            }
            expectQuiet(watch, served);
            await context.close();
        });

        // 6,080 disks: the sample's 8 and 6,072 empty ones, 4 MB. The time
        // and the longest task are printed, not asserted.
        await t.test('served: an image of 6,080 disks, its cards grouped, a disk by number, a map drawn when its card opens', async () => {
            const image = path.join(scratch, 'many.d88');
            const empty = Buffer.alloc(DiskHeaderBytes);
            empty.writeUInt32LE(DiskHeaderBytes, 0x1c);
            fs.writeFileSync(image, Buffer.concat([sample, ...Array(6072).fill(empty)]));
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            await choose(page, sampleImage);
            await page.evaluate(() => { window.longestTask = 0; });
            const times = await choose(page, image);
            const longest = await page.evaluate(() => window.longestTask);
            t.diagnostic(`6,080 disks (${fs.statSync(image).size} bytes): outcome after ${Math.round(times.outcome)} ms, ` +
                `done after ${Math.round(times.maps)} ms (${times.wall} ms from the choice); ` +
                (longest === 0 ? 'no main-thread task of 50 ms or more' : `longest main-thread task ${Math.round(longest)} ms`));
            if (d88info === undefined) {
                await context.close();
                return;
            }
            const groups = await page.$$eval('[data-testid=disk-group]', (nodes) => nodes.map((node) => [node.dataset.group, node.dataset.disks,
                node.querySelector('summary').textContent, node.open]));
            assert.deepEqual(groups, [['series', '8', '8 disks of the series', true], ['other', '6072', '6,072 other disks', false]]);
            assert.equal(await page.locator('[data-testid=map] canvas').count(), 0, 'no map drawn before its card opens');
            t.diagnostic(`6,080 disks: the page ${await page.evaluate(() => document.documentElement.scrollHeight)} px tall, its details folded`);
            // A disk by number: its group and its card open, its map drawn.
            await openDetails(page);
            await page.fill('[data-testid=go-to-disk] input', '5000');
            await page.press('[data-testid=go-to-disk] input', 'Enter');
            const card = 'details.disk[data-disk="5000"]';
            await page.waitForSelector(`${card}[open]`);
            assert.equal(await page.evaluate(() => document.activeElement.closest('details.disk').dataset.disk), '5000');
            assert.equal(await page.locator('[data-testid=disk-group][data-group=other]').evaluate((node) => node.open), true);
            // The other disks a hundred to a fold: only the cards of disk 5,000's fold are made.
            assert.equal(await page.locator('[data-testid=disk-range]').count(), 61);
            assert.equal(await page.textContent('[data-testid=disk-range][open] > summary'), 'disks 4,908 to 5,007');
            assert.equal(await page.locator('details.disk').count(), 8 + 100);
            await page.click('details.disk[data-disk="2"] > summary');
            await page.waitForSelector('[data-testid=map][data-disk="2"] canvas');
            await page.fill('[data-testid=go-to-disk] input', '7000');
            await page.press('[data-testid=go-to-disk] input', 'Enter');
            assert.equal(await page.textContent('[data-testid=go-to-disk] p'), 'There is no disk of that number: the disks are 0 to 6,079.');
            await axe(page, 'an image of 6,080 disks');
            expectQuiet(watch, served);
            await context.close();
        });

        // From file:// the programs hold the page's thread, inside animation
        // frames: printed, for the README's figures.
        await t.test('from disk: the 22 MB and 100 MB images, their long animation frames', async () => {
            const url = pathToFileURL(path.join(support.site, 'index.html')).href;
            const { context, page, watch } = await openPage(browser, url, 'en-US');
            await choose(page, sampleImage);
            for (const image of [path.join(scratch, 'bench64.d88'), bigImage(scratch)]) {
                await page.evaluate(() => { window.longestFrame = 0; });
                const times = await choose(page, image);
                const frame = await page.evaluate(() => window.longestFrame);
                t.diagnostic(`from disk, ${path.basename(image)} (${fs.statSync(image).size} bytes): outcome after ${Math.round(times.outcome)} ms, ` +
                    `maps drawn after ${Math.round(times.maps)} ms; longest animation frame ${Math.round(frame)} ms`);
                assert.equal((await shown(page)).files.length, 17);
            }
            expectQuiet(watch, [pathToFileURL(support.site).href + '/', 'blob:', 'data:']);
            await context.close();
        });
    } finally {
        await browser.close();
        await site.stop();
        fs.rmSync(scratch, { recursive: true, force: true });
    }
});

// The benchmark's 287 disks, 100 MB, made once into `scratch`.
function bigImage(scratch) {
    const image = path.join(scratch, 'bench287.d88');
    if (!fs.existsSync(image)) {
        const made = spawnSync(path.join(support.nativeBuild, 'bench', 'makebenchimage'), ['287', image, image + '.manifest']);
        assert.equal(made.status, 0, String(made.stderr));
    }
    return image;
}

function screenshotPath() {
    return process.env.TOLVCUT_SCREENSHOT || path.join(path.dirname(support.site), 'screenshot.png');
}
