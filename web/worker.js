// A worker of the page: runs one program off the page's thread, the one its
// name says (tolvcut, d88info or d88merge), so the page keeps drawing
// and taking clicks, and a run can be stopped by ending the worker. One
// message a job, { id, job, request }; each part of its answer comes back as
// { id, part... }, then { id, done } or { id, failed }.
'use strict';

importScripts('runprogram.js', 'hash-wasm.js', 'hashes.js', 'jobs.js');
// By its name, not its URL: a worker the service worker answers from its
// copy of the site has the copy's URL, without what followed it.
const ProgramScript = { d88info: 'd88info.js', d88merge: 'd88merge.js' };
try {
    importScripts(ProgramScript[self.name] || 'tolvcut.js');
} catch (error) {
    // A build of the page without d88info and d88merge: the jobs say so.
}

self.onmessage = async ({ data: { id, job, request } }) => {
    try {
        await Jobs[job](request, (part) => self.postMessage({ id, ...part }));
        self.postMessage({ id, done: true });
    } catch (error) {
        self.postMessage({ id, failed: String((error && error.message) || error) });
    }
};
self.postMessage({ ready: true });
