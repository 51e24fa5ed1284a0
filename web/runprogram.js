// Runs one of the project's programs, compiled to WebAssembly by emscripten,
// on files held in memory, and hands back what it printed, its exit status and
// the files it wrote. Shared by the page and its tests (a classic script in the
// page, a CommonJS module under node).
//
// Every run makes a fresh instance of the program: its static state, its
// memory and its file system start clean, as when a native program starts.
// The program's bytes on standard output and standard error come in as one
// log in the order it wrote them (emscripten's C library buffers standard
// output by line and standard error not at all, as a console does), each
// piece tagged with its stream.
(function (root) {
    'use strict';

    // createModule: the factory emscripten built (createTolvcut, ...).
    // options.inputs: { path: Uint8Array } written before the run (folders are made);
    // options.folders: further empty folders to make;
    // options.cwd: the working directory (made if missing);
    // options.args: the command-line arguments after the program's name;
    // options.programName: argv[0].
    // Returns { status, log: [{ stream, bytes }], stdout, stderr, files: [{ name, bytes }] },
    // the files being the regular files in the working directory that were not inputs,
    // by name. A program that crashes rejects with the reason.
    async function runProgram(createModule, options) {
        const log = [];
        let abortReason = null;
        const module = await createModule({
            thisProgram: options.programName || './this.program',
            noFSInit: true,
            preRun: [(instance) => connectStandardStreams(instance.FS, log)],
            print: () => {},
            printErr: () => {},
            onAbort: (reason) => { abortReason = String(reason); },
            // Left alone, the runtime ends the whole node process at the program's exit.
            quit: (status, toThrow) => { throw toThrow; },
        });
        const FS = module.FS;
        const inputs = options.inputs || {};
        for (const folder of [...Object.keys(inputs).map(parentOf), ...(options.folders || []), options.cwd]) {
            makeFolders(FS, folder);
        }
        for (const [path, bytes] of Object.entries(inputs)) {
            FS.writeFile(path, bytes);
        }
        FS.chdir(options.cwd);

        let status;
        try {
            status = module.callMain(options.args);
        } catch (error) {
            throw new Error('the program stopped: ' + (abortReason || error));
        }
        if (abortReason !== null) {
            throw new Error('the program stopped: ' + abortReason);
        }

        const inputPaths = new Set(Object.keys(inputs).map((path) => FS.lookupPath(path).path));
        const cwd = FS.cwd();
        const files = FS.readdir(cwd)
            .map((name) => ({ name, path: (cwd === '/' ? '' : cwd) + '/' + name }))
            .filter(({ path }) => !inputPaths.has(path) && FS.isFile(FS.stat(path).mode))
            .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
            .map(({ name, path }) => ({ name, bytes: FS.readFile(path) }));

        const pieces = log.map(({ stream, chunks }) => ({ stream, bytes: concat(chunks) }));
        const streamBytes = (stream) => concat(pieces.filter((piece) => piece.stream === stream).map((piece) => piece.bytes));
        return { status, log: pieces, stdout: streamBytes('stdout'), stderr: streamBytes('stderr'), files };
    }

    // The standard streams as devices of their own: standard input reads as
    // empty, and every write to standard output or standard error goes into
    // the log whole, in the order of the writes. (emscripten's stdout and
    // stderr options instead take one call per byte, which a report of
    // megabytes feels.) In place of the runtime's own FS.init: noFSInit.
    function connectStandardStreams(FS, log) {
        const device = (major, stream) => {
            const id = FS.makedev(major, 0);
            FS.registerDevice(id, {
                read: () => 0,
                write: (_, heap, offset, length) => {
                    let last = log[log.length - 1];
                    if (last === undefined || last.stream !== stream) {
                        last = { stream, chunks: [] };
                        log.push(last);
                    }
                    last.chunks.push(new Uint8Array(heap.buffer, heap.byteOffset + offset, length).slice());
                    return length;
                },
            });
            return id;
        };
        FS.mkdev('/dev/stdin', device(80, 'stdin'));
        FS.mkdev('/dev/stdout', device(81, 'stdout'));
        FS.mkdev('/dev/stderr', device(82, 'stderr'));
        FS.open('/dev/stdin', 'r');   // descriptor 0
        FS.open('/dev/stdout', 'w');  // 1
        FS.open('/dev/stderr', 'w');  // 2
    }

    function parentOf(path) {
        return path.slice(0, path.lastIndexOf('/')) || '/';
    }

    function makeFolders(FS, path) {
        let made = '';
        for (const part of path.split('/').filter((part) => part !== '')) {
            made += '/' + part;
            if (!FS.analyzePath(made).exists) {
                FS.mkdir(made);
            }
        }
    }

    function concat(arrays) {
        if (arrays.length === 1) {
            return arrays[0];
        }
        const all = new Uint8Array(arrays.reduce((sum, array) => sum + array.length, 0));
        let at = 0;
        for (const array of arrays) {
            all.set(array, at);
            at += array.length;
        }
        return all;
    }

    if (typeof module === 'object' && module.exports) {
        module.exports = { runProgram };
    } else {
        root.runProgram = runProgram;
    }
})(this);
