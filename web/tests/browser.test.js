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
const { chromium } = require('playwright-core');
const { unzipSync } = require('fflate');
const support = require('./support.js');

const HeadlessFlags = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'];
const shiftJis = new TextDecoder('shift_jis');
const [tolvcut, d88info] = support.programs();
const sample = support.sampleImage();
const damaged = Object.fromEntries(support.damagedImages(sample).map((image) => [image.name, image]));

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

const ContentTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };

// A static server for the site and nothing else, on a free port of 127.0.0.1.
async function serveSite() {
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1) || 'index.html';
        const file = path.join(support.site, path.normalize(name));
        if (!file.startsWith(support.site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': ContentTypes[path.extname(file)] || 'application/octet-stream' });
        response.end(fs.readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

// A page that records every request it makes and every error it shows.
async function openPage(browser, url, locale, viewport = { width: 1280, height: 800 }) {
    const context = await browser.newContext({ locale, viewport, acceptDownloads: true });
    const page = await context.newPage();
    const watch = { requests: [], errors: [] };
    context.on('request', (request) => watch.requests.push(request.url()));
    page.on('pageerror', (error) => watch.errors.push(String(error)));
    page.on('console', (message) => {
        if (message.type() === 'error' || message.type() === 'warning') {
            watch.errors.push(message.text());
        }
    });
    await page.goto(url);
    return { context, page, watch };
}

// Chooses the file and waits until the page has handled it and drawn its
// maps; returns the milliseconds until it showed the result and until the maps.
async function choose(page, image) {
    const run = await page.getAttribute('[data-testid=status]', 'data-run');
    const started = Date.now();
    const file = typeof image === 'string' ? image
        : { name: image.name, mimeType: 'application/octet-stream', buffer: Buffer.from(image.bytes) };
    await page.setInputFiles('input[type=file]', file);
    return waitForRun(page, run, started);
}

async function waitForRun(page, before, started) {
    const status = '[data-testid=status]';
    await page.waitForFunction(([selector, run]) => document.querySelector(selector).dataset.run !== run,
        [status, before], { polling: 'raf', timeout: 60000 });
    const result = Date.now() - started;
    await page.waitForFunction((selector) => {
        const { dataset } = document.querySelector(selector);
        return dataset.maps === dataset.run;
    }, status, { polling: 'raf', timeout: 60000 });
    return { result, maps: Date.now() - started };
}

async function shown(page) {
    return page.evaluate(() => ({
        exit: document.querySelector('[data-testid=status]').dataset.exit,
        status: document.querySelector('[data-testid=status]').textContent,
        messages: document.querySelector('[data-testid=messages]').textContent,
        files: [...document.querySelectorAll('[data-testid=file]')].map((item) => ({
            name: item.dataset.name, bytes: Number(item.dataset.bytes), link: item.querySelector('a[download]').download,
        })),
        zipShown: !document.querySelector('[data-testid=zip]').hidden,
        problems: [...document.querySelectorAll('[data-testid=problem]')].map((item) => item.dataset.code),
        maps: document.querySelectorAll('[data-testid=map]').length,
        report: document.getElementById('report').textContent,
    }));
}

// The colours of cells of slot 0 in the map of disk `disk` (at a cell's
// centre, or on its left edge where a frame is drawn), and the colours the
// style sheet gives the states named: each canvas read back once.
async function mapPixels(page, disk, cells, states) {
    return page.evaluate(([index, points, names]) => {
        const canvas = document.querySelector(`[data-testid=map][data-disk="${index}"] canvas`);
        const { Left, Top, Cell } = DiskMapGeometry;
        const scale = canvas.width / parseFloat(canvas.style.width);
        const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        const drawn = points.map(([record, where]) => {
            const x = Math.floor((where === 'edge' ? Left + 1 : Left + Cell / 2) * scale);
            const y = Math.floor((Top + record * Cell + Cell / 2) * scale);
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

async function download(page, selector) {
    const [file] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
    return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

// The page shows what the native tolvcut printed, in console order, and the files it wrote.
function expectNativeResult(result, image) {
    const native = support.nativeRun(tolvcut, { image });
    assert.equal(result.exit, String(native.status), 'exit status');
    assert.equal(result.messages, shiftJis.decode(native.combined), 'messages');
    assert.deepEqual(result.files, native.files.map((file) => ({ name: file.name, bytes: file.bytes.length, link: file.name })));
    assert.equal(result.zipShown, native.files.length > 0);
    return native;
}

function expectNativeReport(result, image) {
    if (d88info === undefined) {
        return;
    }
    const report = JSON.parse(Buffer.from(support.nativeRun(d88info, { image }).stdout).toString());
    assert.deepEqual([...result.problems].sort(), report.warnings.map((problem) => problem.code).sort(), 'problems');
    assert.equal(result.maps, report.disks.length, 'a map per disk');
}

function expectQuiet(watch, allowed) {
    assert.deepEqual(watch.errors, [], 'errors on the page');
    const away = watch.requests.filter((url) => !allowed.some((prefix) => url.startsWith(prefix)));
    assert.deepEqual(away, [], 'requests off the origin');
}

test('the page in chromium', { timeout: 600000 }, async (t) => {
    const browser = await chromium.launch({ executablePath: chromiumPath(), args: HeadlessFlags });
    const { server, origin } = await serveSite();
    const scratch = support.scratchDir();
    try {
        await t.test('served: an image, its messages, files, one download and the zip', async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            const image = { name: 'sample.d88', bytes: sample };
            await choose(page, image);
            const result = await shown(page);
            const native = expectNativeResult(result, image);
            expectNativeReport(result, image);
            assert.match(result.status, /exit status 0/);

            const driver = await download(page, '[data-testid=file][data-name=DRIVER] a[download]');
            assert.equal(driver.name, 'DRIVER');
            assert.deepEqual(driver.bytes, Buffer.from(native.files.find((file) => file.name === 'DRIVER').bytes));

            const zip = await download(page, '[data-testid=zip]');
            assert.equal(zip.name, 'sample.zip');
            const unpacked = unzipSync(new Uint8Array(zip.bytes));
            assert.deepEqual(Object.keys(unpacked).sort(), native.files.map((file) => file.name));
            for (const file of native.files) {
                assert.deepEqual(Buffer.from(unpacked[file.name]), Buffer.from(file.bytes), file.name);
            }
            expectQuiet(watch, [origin + '/', 'blob:' + origin + '/', 'data:']);
            await context.close();
        });

        await t.test('served: damaged images and a file that is no D88 image', async () => {
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            for (const name of ['size-code-changed.d88', 'truncated-in-half.d88', 'data-crc-error.d88', 'deleted-mark.d88', 'not-a-disk.txt', 'empty.d88']) {
                await choose(page, damaged[name]);
                const result = await shown(page);
                expectNativeResult(result, damaged[name]);
                expectNativeReport(result, damaged[name]);
                assert.notEqual(result.report.trim(), '', `${name}: the page explains what it found`);
            }
            // Dropped on the page rather than chosen.
            const image = damaged['size-code-changed.d88'];
            const transfer = await page.evaluateHandle(([name, bytes]) => {
                const data = new DataTransfer();
                data.items.add(new File([new Uint8Array(bytes)], name));
                return data;
            }, [image.name, [...image.bytes]]);
            const run = await page.getAttribute('[data-testid=status]', 'data-run');
            await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
            await waitForRun(page, run, Date.now());
            assert.match((await shown(page)).messages, /cutting \.\.\. DRIVER\n警告: DRIVER は 1536 バイト中 768 バイトしか読めませんでした.\ncutting \.\.\. MUS100\n/);
            expectQuiet(watch, [origin + '/', 'blob:' + origin + '/', 'data:']);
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

            // The records of the files tolvcut cuts wear a frame: DRIVER is R 2 to R 7 of slot 0.
            await choose(page, { name: 'sample.d88', bytes: sample });
            const [edges, [frame, normal]] = await mapPixels(page, 0, [0, 1, 6, 7].map((record) => [record, 'edge']), ['catalogued', 'normal']);
            assert.deepEqual(edges, [normal, frame, frame, normal]);

            const report = JSON.parse(Buffer.from(support.nativeRun(d88info, { image: damaged['data-crc-error.d88'], options: ['--json', '--sectors'] }).stdout).toString());
            const sector = report.disks[0].tracks[0].sectors[2];
            await choose(page, damaged['data-crc-error.d88']);
            const { Left, Top, Cell } = await page.evaluate(() => DiskMapGeometry);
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
            expectQuiet(watch, [origin + '/', 'blob:' + origin + '/', 'data:']);
            await context.close();
        });

        await t.test('from disk: a first file, then a second one offline, in Japanese', async () => {
            const url = pathToFileURL(path.join(support.site, 'index.html')).href;
            const { context, page, watch } = await openPage(browser, url, 'ja-JP', { width: 1000, height: 800 });
            assert.equal(await page.getAttribute('html', 'lang'), 'ja');
            const image = { name: 'sample.d88', bytes: sample };
            await choose(page, image);
            expectNativeResult(await shown(page), image);
            await context.setOffline(true);
            await choose(page, damaged['size-code-changed.d88']);
            const second = await shown(page);
            assert.equal(await page.getAttribute('[data-testid=status]', 'data-run'), '2');
            expectNativeResult(second, damaged['size-code-changed.d88']);
            assert.match(second.status, /終了ステータス 0/);
            await page.screenshot({ path: screenshotPath(), fullPage: true, clip: { x: 0, y: 0, width: 1000, height: 1840 } });

            await choose(page, image);
            await page.click('[data-language=en]');
            assert.equal(await page.getAttribute('html', 'lang'), 'en');
            assert.match((await shown(page)).status, /tolvcut finished on sample\.d88 with exit status 0/);
            expectQuiet(watch, [pathToFileURL(support.site).href + '/', 'blob:', 'data:']);
            await context.close();
        });

        await t.test('served: the 64-disk image of 22 MB', async () => {
            const image = path.join(scratch, 'bench64.d88');
            const made = spawnSync(path.join(support.nativeBuild, 'bench', 'makebenchimage'), ['64', image, image + '.manifest']);
            assert.equal(made.status, 0, String(made.stderr));
            const { context, page, watch } = await openPage(browser, `${origin}/index.html`, 'en-US');
            await choose(page, { name: 'sample.d88', bytes: sample });  // the first run pays for compiling
            const times = await choose(page, image);
            t.diagnostic(`the 64-disk image (${fs.statSync(image).size} bytes): result shown after ${times.result} ms, maps drawn after ${times.maps} ms`);
            const result = await shown(page);
            assert.equal(result.exit, '0');
            assert.equal(result.files.length, 17);
            expectQuiet(watch, [origin + '/', 'blob:' + origin + '/', 'data:']);
            await context.close();
        });
    } finally {
        await browser.close();
        server.close();
        fs.rmSync(scratch, { recursive: true, force: true });
    }
});

function screenshotPath() {
    return process.env.TOLVCUT_SCREENSHOT || path.join(path.dirname(support.site), 'screenshot.png');
}
