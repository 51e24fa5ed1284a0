// The page's way to the programs. Where the browser allows it they run in
// workers (worker.js), one for each program, so that tolvcut and d88info
// work on an image at once (and d88merge has its own): the page keeps drawing while they work, shows
// how far they are, and a run is stopped by ending the workers. Opened from
// file://, chromium refuses a worker; the programs then run on the page's
// own thread, loaded into the page on first use, one after the other, and a
// run can be neither watched nor stopped (the page cannot repaint or take a
// click until it ends).
(function (root) {
    'use strict';

    class Cancelled extends Error {
        constructor() {
            super('cancelled');
            this.name = 'Cancelled';
        }
    }

    const ProgramScripts = ['runprogram.js', 'tolvcut.js', 'd88info.js', 'd88merge.js'];
    // The program each job runs: the worker that takes it.
    const ProgramOfJob = { cut: 'tolvcut', hash: 'tolvcut', inspect: 'd88info', describe: 'd88info', compare: 'd88info', match: 'd88info', merge: 'd88merge' };

    function loadScript(src) {
        return new Promise((resolve) => {
            const script = document.createElement('script');
            script.src = src;
            // A build without d88info has no d88info.js nor d88merge.js: the jobs say so.
            script.onload = script.onerror = resolve;
            document.head.append(script);
        });
    }

    // A worker for `program` that has said it is ready, or null where the
    // browser refuses one.
    function startWorker(program) {
        return new Promise((resolve) => {
            let worker;
            try {
                worker = new Worker('worker.js', { name: program });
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

    // One program's worker and the job under way in it.
    class Lane {
        constructor(program, worker) {
            this.program = program;
            this.worker = worker;
            this.pending = null;   // { id, onPart, resolve, reject }
            this.nextId = 1;
            this.restarted = Promise.resolve();
            this.listen();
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

        async run(job, request, onPart) {
            await this.restarted;
            return new Promise((resolve, reject) => {
                this.pending = { id: this.nextId++, onPart, resolve, reject };
                this.worker.postMessage({ id: this.pending.id, job, request });
            });
        }

        // Ends the job under way, if any: its promise rejects with
        // Cancelled, and a fresh worker takes the next job.
        cancel() {
            const job = this.pending;
            if (job === null) {
                return this.restarted;
            }
            this.pending = null;
            this.worker.terminate();
            job.reject(new Cancelled());
            this.restarted = startWorker(this.program).then((worker) => {
                if (worker === null) {
                    throw new Error('the worker could not be started again');
                }
                this.worker = worker;
                this.listen();
            });
            return this.restarted;
        }
    }

    class Programs {
        constructor() {
            this.mode = null;        // 'worker' or 'page', once started
            this.lanes = null;       // program -> Lane, in worker mode
            this.starting = null;
        }

        // Whether a run shows its progress and can be stopped.
        get watchable() {
            return this.mode === 'worker';
        }

        start() {
            if (this.starting === null) {
                this.starting = this.startOnce();
            }
            return this.starting;
        }

        async startOnce() {
            const programs = [...new Set(Object.values(ProgramOfJob))];
            const workers = await Promise.all(programs.map(startWorker));
            if (workers.every((worker) => worker !== null)) {
                this.lanes = Object.fromEntries(programs.map((program, i) => [program, new Lane(program, workers[i])]));
                this.mode = 'worker';
                return;
            }
            workers.forEach((worker) => worker && worker.terminate());
            for (const src of ProgramScripts) {
                await loadScript(src);
            }
            this.mode = 'page';
        }

        // Runs `job` ('cut', 'inspect', 'compare', 'merge') on `request`; each part of
        // the answer goes to onPart as it comes. Resolves when the job is done.
        async run(job, request, onPart) {
            await this.start();
            if (this.mode === 'page') {
                return Jobs[job](request, onPart);
            }
            return this.lanes[ProgramOfJob[job]].run(job, request, onPart);
        }

        // Stops the jobs under way: their promises reject with Cancelled.
        async cancel() {
            if (this.mode === 'worker') {
                await Promise.all(Object.values(this.lanes).map((lane) => lane.cancel()));
            }
        }
    }

    root.Programs = Programs;
    root.Cancelled = Cancelled;
})(this);
