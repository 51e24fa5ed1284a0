// A worker of the page: runs one program off the page's thread, the one its
// URL names after the '#' (tolvcut or d88info), so the page keeps drawing
// and taking clicks, and a run can be stopped by ending the worker. One
// message a job, { id, job, request }; each part of its answer comes back as
// { id, part... }, then { id, done } or { id, failed }.
'use strict';

importScripts('runprogram.js', 'jobs.js');
try {
    importScripts(self.location.hash === '#d88info' ? 'd88info.js' : 'tolvcut.js');
} catch (error) {
    // A build of the page without d88info: the jobs say so.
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
