// The page's way to the programs. Where the browser allows it they run in a
// worker (worker.js): the page keeps drawing while they work, shows how far
// they are, and a run is stopped by ending the worker. Opened from file://,
// chromium refuses a worker; the programs then run on the page's own thread,
// loaded into the page on first use, and a run can be neither watched nor
// stopped (the page cannot repaint or take a click until it ends).
(function (root) {
    'use strict';

    class Cancelled extends Error {
        constructor() {
            super('cancelled');
            this.name = 'Cancelled';
        }
    }

    const ProgramScripts = ['runprogram.js', 'tolvcut.js', 'd88info.js'];

    function loadScript(src) {
        return new Promise((resolve) => {
            const script = document.createElement('script');
            script.src = src;
            // A build without d88info has no d88info.js: the jobs say so.
            script.onload = script.onerror = resolve;
            document.head.append(script);
        });
    }

    // A worker that has said it is ready, or null where the browser refuses one.
    function startWorker() {
        return new Promise((resolve) => {
            let worker;
            try {
                worker = new Worker('worker.js');
            } catch (error) {
                resolve(null);
                return;
            }
            worker.onmessage = ({ data }) => {
                if (data.ready) {
                    worker.onmessage = null;
                    worker.onerror = null;
                    resolve(worker);
                }
            };
            worker.onerror = (event) => {
                event.preventDefault();
                worker.terminate();
                resolve(null);
            };
        });
    }

    class Programs {
        constructor() {
            this.worker = null;
            this.mode = null;        // 'worker' or 'page', once started
            this.pending = null;     // the job under way in the worker: { id, onPart, resolve, reject }
            this.nextId = 1;
            this.restarted = Promise.resolve();  // a fresh worker after a cancel
        }

        // Whether a run shows its progress and can be stopped.
        get watchable() {
            return this.mode === 'worker';
        }

        async start() {
            if (this.mode !== null) {
                return;
            }
            this.worker = await startWorker();
            if (this.worker === null) {
                for (const src of ProgramScripts) {
                    await loadScript(src);
                }
                this.mode = 'page';
            } else {
                this.mode = 'worker';
                this.listen();
            }
        }

        listen() {
            this.worker.onmessage = ({ data }) => {
                const job = this.pending;
                if (job === null || data.id !== job.id) {
                    return;
                }
                if (data.done) {
                    this.pending = null;
                    job.resolve();
                } else if (data.failed !== undefined) {
                    this.pending = null;
                    job.reject(new Error(data.failed));
                } else {
                    job.onPart(data);
                }
            };
            this.worker.onerror = (event) => {
                event.preventDefault();
                const job = this.pending;
                this.pending = null;
                if (job !== null) {
                    job.reject(new Error(event.message || 'the worker stopped'));
                }
            };
        }

        // Runs `job` ('cut', 'inspect', 'compare') on `request`; each part of
        // the answer goes to onPart as it comes. Resolves when the job is done.
        async run(job, request, onPart) {
            await this.start();
            await this.restarted;
            if (this.mode === 'page') {
                return Jobs[job](request, onPart);
            }
            return new Promise((resolve, reject) => {
                this.pending = { id: this.nextId++, onPart, resolve, reject };
                this.worker.postMessage({ id: this.pending.id, job, request });
            });
        }

        // Stops the job under way: its promise rejects with Cancelled, and a
        // fresh worker takes the next job.
        async cancel() {
            if (this.mode !== 'worker' || this.pending === null) {
                return;
            }
            const job = this.pending;
            this.pending = null;
            this.worker.terminate();
            job.reject(new Cancelled());
            this.restarted = startWorker().then((worker) => {
                if (worker === null) {
                    throw new Error('the worker could not be started again');
                }
                this.worker = worker;
                this.listen();
            });
            await this.restarted;
        }
    }

    root.Programs = Programs;
    root.Cancelled = Cancelled;
})(this);
