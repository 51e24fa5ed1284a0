// What the page asks of the programs, one job at a time: tolvcut cuts an
// image, d88info inspects one (its JSON for the page, its text for the
// report.txt of the zips) or compares two, d88merge merges two into one
// image. An image comes as its file
// (a Blob) and is read by the job. The same code runs in the
// page's worker and, where the browser allows no worker, in the page itself;
// `post` takes each part of a job's answer as it is ready.
//
// Both programs run in /work with the images in /image beside it, so an image
// is never among the files tolvcut writes, and its path never reads as an
// option. d88info's report comes in pieces: first the report with the records
// of its tracks left out, then the records of one disk at a time, so that the
// page takes no long turn to receive a report of many megabytes.
(function (root) {
    'use strict';

    const ImageFolder = '/image';
    const WorkFolder = '/work';
    const utf8 = new TextDecoder('utf-8');
    const utf8Encoder = new TextEncoder();

    // A name the programs can take as a path: any name but a folder's.
    function imageName(name) {
        return name === '' || name === '.' || name === '..' ? 'image.d88' : name;
    }

    // The image's bytes: read from its file here, in the worker where there
    // is one, so that the page's thread never holds or copies them.
    async function withBytes(image) {
        return { name: image.name, bytes: image.bytes || new Uint8Array(await image.file.arrayBuffer()) };
    }

    // One image lies in /image itself; two to compare in folders of their
    // own, A and B, as they may share a name.
    function run(createModule, programName, options, images) {
        const inputs = {};
        const paths = images.map((image, i) => {
            const folder = images.length === 1 ? ImageFolder : `${ImageFolder}/${'AB'[i]}`;
            const path = `${folder}/${imageName(image.name)}`;
            inputs[path] = image.bytes;
            return `..${path}`;
        });
        return runProgram(createModule, { programName, inputs, cwd: WorkFolder, args: [...options, ...paths] })
            .then((result) => ({ ...result, asGiven: (text) => namesAsGiven(text, paths, images) }));
    }

    // A program's text with the paths the page gave it (../image/A/first.d88)
    // put back as the names the user gave the files (first.d88): the folders
    // are the page's own, and mean nothing to the one who reads the report.
    function namesAsGiven(text, paths, images) {
        return paths.reduce((said, path, i) => said.split(path).join(imageName(images[i].name)), text);
    }

    // The pieces of a log, each with the names as given.
    function logAsGiven(log, asGiven) {
        return log.map((piece) => ({ ...piece, bytes: utf8Encoder.encode(asGiven(utf8.decode(piece.bytes))) }));
    }

    function hasInspector() {
        return typeof createD88info === 'function';
    }

    function hasMerger() {
        return typeof createD88merge === 'function';
    }

    // The merged image's name: the first dump's, marked as merged.
    function mergedName(name) {
        const dot = name.lastIndexOf('.');
        return dot > 0 ? `${name.slice(0, dot)}-merged${name.slice(dot)}` : `${name}-merged.d88`;
    }

    // d88info's JSON, or the reason it gave none.
    function reportOf(result, statuses) {
        if (!statuses.includes(result.status)) {
            return { error: utf8.decode(result.stderr).trim() || `exit status ${result.status}` };
        }
        return { report: JSON.parse(utf8.decode(result.stdout)) };
    }

    const Jobs = {
        async cut({ image }, post) {
            const result = await run(createTolvcut, 'tolvcut', [], [await withBytes(image)]);
            post({ part: 'cut', status: result.status, log: result.log, files: result.files });
        },

        // The hashes of the image and of the files cut from it (their bytes),
        // made where the image is read: off the page's thread where there is
        // a worker.
        async hash({ image, files }, post) {
            const hashes = { image: await hashRange((await withBytes(image)).bytes), files: [] };
            for (const bytes of files) {
                hashes.files.push(await hashRange(bytes));
            }
            post({ part: 'hashes', ...hashes });
        },

        async inspect({ image: given }, post) {
            if (!hasInspector()) {
                post({ part: 'report', missing: true });
                return;
            }
            const image = await withBytes(given);
            const answer = reportOf(await run(createD88info, 'd88info', ['--json', '--sectors'], [image]), [0, 2]);
            if (answer.error !== undefined) {
                post({ part: 'report', error: answer.error });
                return;
            }
            const report = answer.report;
            const records = report.disks.map((disk) => disk.tracks.map((track) => {
                const sectors = track.sectors;
                track.sectors = null;
                return sectors;
            }));
            post({ part: 'report', report });
            report.disks.forEach((disk, i) => post({ part: 'records', disk: disk.index, sectors: records[i] }));
        },

        // d88info's text report, for the report.txt of the zips.
        async describe({ image }, post) {
            if (!hasInspector()) {
                post({ part: 'text', text: null });
                return;
            }
            const text = await run(createD88info, 'd88info', [], [await withBytes(image)]);
            post({ part: 'text', text: [0, 2].includes(text.status) ? text.asGiven(utf8.decode(text.stdout)) : null });
        },

        // d88info's JSON with --match, each list (a file, { name, file })
        // in a folder of its own, as two may share a name; the whole file's
        // hashes and each disk's ({ offset, length }: the disk's bytes, as
        // d88info's JSON gives them) supplied in a --hash-values document, as
        // this build has no hashing of its own.
        async match({ image: given, lists, ranges }, post) {
            if (!hasInspector()) {
                post({ part: 'matches', missing: true });
                return;
            }
            const image = await withBytes(given);
            const path = `..${ImageFolder}/${imageName(image.name)}`;
            const inputs = { [path.slice(2)]: image.bytes };
            const options = ['--json'];
            for (const [i, list] of lists.entries()) {
                const listPath = `/lists/${i + 1}/${imageName(list.name)}`;
                inputs[listPath] = new Uint8Array(await list.file.arrayBuffer());
                options.push(`--match=..${listPath}`);
            }
            // A disk that fills the whole file is the whole file's range:
            // each range goes in once, as d88info takes no range twice.
            const distinct = new Map([{ offset: 0, length: image.bytes.length }, ...ranges]
                .map((range) => [`${range.offset}+${range.length}`, range]));
            inputs['/hash-values.json'] = new TextEncoder().encode(
                await hashValuesDocument([{ name: path, bytes: image.bytes, ranges: [...distinct.values()] }]));
            options.push('--hash-values=../hash-values.json');
            const result = await runProgram(createD88info, {
                programName: 'd88info', inputs, cwd: WorkFolder, args: [...options, path],
            });
            post({ part: 'matches', ...reportOf(result, [0, 2]) });
        },

        async compare({ images }, post) {
            if (!hasInspector()) {
                post({ part: 'comparison', missing: true });
                return;
            }
            const both = await Promise.all(images.map(withBytes));
            const answer = reportOf(await run(createD88info, 'd88info', ['--json', '--compare'], both), [0, 3]);
            post({ part: 'comparison', ...answer });
        },

        // d88merge's text report as it printed it, its exit status, and the
        // merged image as a file of its own, which the page then hands to
        // tolvcut and d88info as any other image. The output is named in
        // one argument with its option, so that a name that starts with a
        // dash is not read as an option.
        async merge({ images }, post) {
            if (!hasMerger()) {
                post({ part: 'merge', missing: true });
                return;
            }
            const both = await Promise.all(images.map(withBytes));
            const name = mergedName(imageName(both[0].name));
            const result = await run(createD88merge, 'd88merge', [`--output=${name}`], both);
            const written = result.files.find((file) => file.name === name);
            post({
                part: 'merge', status: result.status, log: logAsGiven(result.log, result.asGiven),
                stderr: result.asGiven(utf8.decode(result.stderr).trim()), name,
                image: written === undefined ? null : new File([written.bytes], name, { type: 'application/octet-stream' }),
            });
        },
    };

    root.Jobs = Jobs;
    root.imageName = imageName;
    root.hasInspector = hasInspector;
    root.mergedName = mergedName;
})(this);
