// The service worker: keeps a copy of every file of the site, so that a page
// once opened over https or from localhost opens again without a network.
// Each request goes to the network first, and the copy is refreshed from
// its answer; without a network the copy answers. A build without d88info
// lacks d88info.js and d88merge.js, and the copy goes without them.
'use strict';

const CacheName = 'tolvcut-site';
const SiteFiles = [
    './', 'index.html', 'style.css', 'manifest.webmanifest', 'icon.svg',
    'fflate.js', 'hash-wasm.js', 'hashes.js', 'texts.js', 'problemtexts.js', 'logtexts.js', 'dom.js', 'damage.js', 'jobs.js', 'programs.js', 'diskmap.js', 'records.js',
    'report.js', 'verdict.js', 'reporttext.js', 'knowndumps.js', 'overview.js', 'nextstep.js', 'result.js', 'compare.js', 'merge.js', 'page.js', 'worker.js',
    'runprogram.js', 'tolvcut.js', 'd88info.js', 'd88merge.js',
];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CacheName)
        .then((cache) => Promise.all(SiteFiles.map((file) => cache.add(file).catch(() => {}))))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
        return;
    }
    event.respondWith((async () => {
        const cache = await caches.open(CacheName);
        try {
            const response = await fetch(request);
            if (response.ok) {
                await cache.put(request, response.clone());
            }
            return response;
        } catch (error) {
            const copy = await cache.match(request, { ignoreSearch: true });
            if (copy !== undefined) {
                return copy;
            }
            throw error;
        }
    })());
});
