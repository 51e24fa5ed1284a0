// Runs one of the project's programs, compiled to WebAssembly by emscripten,
// on files held in memory, and hands back what it printed, its exit status and
// the files it wrote. Shared by the page and its tests (a classic script in the
// page, a CommonJS module under node).
//
// Every run makes a fresh instance of the program: its static state, its
// memory and its file system start clean, as when a native program starts.
// The program's bytes on standard output and standard error come in as one
// log in the order it wrote them (standard output is line-buffered, standard
// error unbuffered, as on a console), each piece tagged with its stream.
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
        const collect = (stream) => (byte) => {
            if (byte === null) {
                return;
            }
            let last = log[log.length - 1];
            if (last === undefined || last.stream !== stream) {
                last = { stream, bytes: new Uint8Array(256), length: 0 };
                log.push(last);
            }
            if (last.length === last.bytes.length) {
                const grown = new Uint8Array(last.bytes.length * 2);
                grown.set(last.bytes);
                last.bytes = grown;
            }
            last.bytes[last.length++] = byte & 0xff;  // emscripten hands over signed chars
        };
        let abortReason = null;
        const module = await createModule({
            thisProgram: options.programName || './this.program',
            stdin: () => null,
            stdout: collect('stdout'),
            stderr: collect('stderr'),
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

        const pieces = log.map(({ stream, bytes, length }) => ({ stream, bytes: bytes.slice(0, length) }));
        const streamBytes = (stream) => concat(pieces.filter((piece) => piece.stream === stream).map((piece) => piece.bytes));
        return { status, log: pieces, stdout: streamBytes('stdout'), stderr: streamBytes('stderr'), files };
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
