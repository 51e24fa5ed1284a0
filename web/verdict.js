// What the page says first about an image: each file tolvcut leaves in the
// folder with its state, and the verdict on the image as a whole (is it a D88
// image at all, is the dump whole, can its files be trusted), which leads the
// image's outcome, gives its row in a batch's overview and heads the
// report.txt that travels in the zips. Every fact is d88info's or tolvcut's:
// the page only reads them off the report and counts.
(function (root) {
    'use strict';

    // The files tolvcut writes, by name, each with the plan of the disk that
    // writes it last: the disk stored later wins for every name two disks plan.
    function plannedFiles(report) {
        const planned = new Map();
        for (const disk of report.disks) {
            for (const file of (disk.tolvcut && disk.tolvcut.files) || []) {
                planned.set(file.name, file);
            }
        }
        return planned;
    }

    const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

    const recognisedDisk = (disk) => ({ index: disk.index, title: disk.tolvcut.title, disk: disk.tolvcut.disk });

    // tolvcut's warning after a file that holds bytes of sectors whose read
    // failed when the disk was dumped: "警告: NAME には読み取りに失敗したセクタ N
    // 個のデータが含まれます. d88info IMAGE で確かめてください." on standard error.
    const shiftJis = new TextDecoder('shift_jis');
    const FailedReadsWarning = /^警告: (.+?) には読み取りに失敗したセクタ (\d+) 個のデータが含まれます\. d88info .* で確かめてください\.\r?$/gm;

    // The files tolvcut's log says hold bytes of failed reads: name -> how
    // many sectors.
    function failedReads(cut) {
        const pieces = (cut.log || []).filter((piece) => piece.stream === 'stderr').map((piece) => piece.bytes);
        const bytes = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
        let at = 0;
        for (const piece of pieces) {
            bytes.set(piece, at);
            at += piece.length;
        }
        const found = new Map();
        for (const match of shiftJis.decode(bytes).matchAll(FailedReadsWarning)) {
            found.set(match[1], Number(match[2]));
        }
        return found;
    }

    // Each file tolvcut wrote, and each one a recognised disk plans but no
    // disk yields, with its state: complete, short (fewer bytes than the
    // catalogue says), damaged (a record of its run did not read cleanly) or
    // missing (on no disk at all); with d88info's end state of the folder,
    // also the disk it comes from (`origin`: { index, title, disk }), the
    // copies of earlier disks it replaced and the later disks that should
    // have held it and do not. Without a report the states are not known:
    // `unchecked` where none will come (the inspection was cancelled or
    // failed), else null (it is still to come).
    // Without a report, a file tolvcut itself says holds bytes of failed
    // reads is damaged all the same, by its count of them (`failedReads`).
    function fileStates(cut, report, unchecked = false) {
        if (!report) {
            const failed = failedReads(cut);
            return cut.files.map((file, i) => ({
                name: file.name, bytes: file.bytes.length, expected: null, damage: [], failedReads: failed.get(file.name) || 0,
                state: failed.has(file.name) ? 'damaged' : unchecked ? 'unchecked' : null, index: i, origin: null, replaced: [], notOn: [],
            })).sort(byName);
        }
        return (Array.isArray(report.folder) ? folderStates(cut, report) : planStates(cut, report)).sort(byName);
    }

    // The states from the folder's end state: each file where d88info says
    // it comes from, with that disk's plan's damage and state.
    function folderStates(cut, report) {
        const written = new Map(cut.files.map((file, i) => [file.name, i]));
        const disks = new Map(report.disks.map((disk) => [disk.index, disk]));
        const planOf = (index, name) => ((disks.get(index) || {}).tolvcut || { files: [] }).files.find((file) => file.name === name);
        const files = report.folder.map((entry) => {
            const plan = planOf(entry.disk.index, entry.name);
            const index = written.has(entry.name) ? written.get(entry.name) : null;
            return {
                name: entry.name, bytes: index === null ? entry.bytes : cut.files[index].bytes.length,
                expected: plan ? plan.expected : null, damage: entry.damage || [], state: entry.state, index,
                origin: entry.disk, replaced: entry.replaced || [], notOn: entry.notOn || [],
            };
        });
        const named = new Set(files.map((file) => file.name));
        const missing = new Map();
        for (const disk of report.disks) {
            for (const plan of (disk.tolvcut && disk.tolvcut.files) || []) {
                if (!named.has(plan.name) && !written.has(plan.name) && plan.bytes === 0) {
                    missing.set(plan.name, { name: plan.name, bytes: 0, expected: plan.expected, damage: [], state: 'missing',
                        index: null, origin: recognisedDisk(disk), replaced: [], notOn: [] });
                }
            }
        }
        // A file tolvcut wrote that the end state does not name: the report
        // was cut short before it; its state is not known.
        const unnamed = cut.files.filter((file) => !named.has(file.name)).map((file) => ({
            name: file.name, bytes: file.bytes.length, expected: null, damage: [], state: 'unchecked',
            index: written.get(file.name), origin: null, replaced: [], notOn: [],
        }));
        return [...files, ...missing.values(), ...unnamed];
    }

    // The states from the disks' plans alone, where the report has no end
    // state of the folder: each name by the plan of the disk stored last.
    function planStates(cut, report) {
        const planned = plannedFiles(report);
        const files = cut.files.map((file, i) => {
            const plan = planned.get(file.name);
            const damage = (plan && plan.damage) || [];
            let state = 'complete';
            if (plan && file.bytes.length < plan.expected) {
                state = 'short';
            } else if (damage.length > 0) {
                state = 'damaged';
            }
            return { name: file.name, bytes: file.bytes.length, expected: plan ? plan.expected : null, damage, state, index: i,
                origin: null, replaced: [], notOn: [] };
        });
        const written = new Set(cut.files.map((file) => file.name));
        for (const plan of planned.values()) {
            if (!written.has(plan.name) && plan.bytes === 0) {
                files.push({ name: plan.name, bytes: 0, expected: plan.expected, damage: [], state: 'missing', index: null,
                    origin: null, replaced: [], notOn: [] });
            }
        }
        return files;
    }

    // Where the folder's files come from, in words: the names one title's
    // disks replaced of another's ("Title 1's copies of 6 names were replaced
    // by title 2's."), the flawed copies replaced, and the files kept from an
    // earlier disk because a later one does not hold them ("MUS100 is title
    // 1's: title 2's disk A does not hold it.").
    function originSentences(files, t) {
        const sentences = [];
        const acrossTitles = new Map();
        for (const file of files) {
            for (const copy of file.origin ? file.replaced : []) {
                if (copy.title !== file.origin.title) {
                    const key = `${copy.title}/${file.origin.title}`;
                    acrossTitles.set(key, [...(acrossTitles.get(key) || []), file.name]);
                }
            }
        }
        for (const [key, names] of acrossTitles) {
            const [from, to] = key.split('/');
            sentences.push(t.replacedByTitle(from, to, [...new Set(names)]));
        }
        for (const file of files) {
            for (const copy of file.origin ? file.replaced : []) {
                if (copy.state === 'short' || copy.state === 'damaged') {
                    sentences.push(t.replacedFlawed(file.name, copy.index, copy.state, file.origin.index));
                }
            }
        }
        // One sentence for the names one disk lacks, kept from one title.
        const kept = new Map();
        for (const file of files) {
            for (const disk of file.origin ? file.notOn : []) {
                const key = `${file.origin.index}/${disk.index}`;
                const entry = kept.get(key) || { from: file.origin, lacking: disk, names: [] };
                entry.names.push(file.name);
                kept.set(key, entry);
            }
        }
        const keptSentences = [...kept.values()].map(({ from, lacking, names }) => (from.title !== lacking.title
            ? t.keptFromTitle(names, from.title, lacking.title, lacking.disk)
            : t.keptFromDisk(names, from.index, lacking.index, t.diskPlace(lacking.title, lacking.disk))));
        sentences.push(...keptSentences.slice(0, MostKeptSaid));
        if (keptSentences.length > MostKeptSaid) {
            sentences.push(t.keptMore(keptSentences.length - MostKeptSaid));
        }
        return sentences;
    }

    // The disks lacking files said one by one up to this many; the rest are
    // in the files' list and in report.txt.
    const MostKeptSaid = 4;

    const FileStates = ['complete', 'damaged', 'short', 'missing'];

    function countStates(files) {
        const counts = Object.fromEntries(FileStates.map((state) => [state, 0]));
        for (const file of files) {
            if (file.state in counts) {
                counts[file.state] += 1;
            }
        }
        return counts;
    }

    const recognised = (disk) => Boolean(disk.tolvcut && disk.tolvcut.recognised);

    // No D88 image at all, by d88info's one rule (its looksLikeD88): no
    // disk, or neither a disk tolvcut recognises nor a first disk header that
    // makes sense (a PNG's bytes taken for one). A dump cut short, or one
    // whose track table is damaged, is still an image.
    function notAnImage(report) {
        return report.disks.length === 0 || report.looksLikeD88 === false;
    }

    // A first disk header whose own fields make no sense (its media byte, a
    // size below a header's) in a file that is a D88 image all the same:
    // tolvcut recognises a disk in it.
    const HeaderFieldCodes = new Set(['media-unknown', 'disk-size-zero', 'disk-size-too-small']);
    function headerDamaged(report) {
        const first = report.disks[0];
        return (report.warnings || []).some((problem) => problem.disk === first.index && HeaderFieldCodes.has(problem.code));
    }

    // The disk the file ends inside of: the chain's last disk, when its size
    // field reaches past the bytes the file holds.
    function diskCutOff(report) {
        const last = report.disks[report.disks.length - 1];
        return last !== undefined && last.bytesPresent < last.sizeField ? last : null;
    }

    // "title 2, disk A" for a disk tolvcut recognises, else null.
    function diskPlace(disk, t) {
        return recognised(disk) ? t.diskPlace(disk.tolvcut.title, disk.tolvcut.disk) : null;
    }

    // The counts in words: "17 files cut. 1 file is incomplete, 2 files may
    // hold damaged bytes." or "All 17 files complete."; where the file ends
    // inside disk `cutOff`, whole files are no complete dump: "17 files cut
    // from what the file holds; ...".
    function countsSentence(files, t, cutOff = null) {
        const written = files.filter((file) => file.state !== 'missing').length;
        const incomplete = files.filter((file) => file.state === 'short' || file.state === 'missing').length;
        const damaged = files.filter((file) => file.damage.length > 0).length;
        if (written === 0 && incomplete === 0) {
            return t.noFilesCut;
        }
        if (incomplete === 0 && damaged === 0) {
            return cutOff === null ? t.allComplete(written) : t.cutBeforeEnd(written, cutOff.index);
        }
        const parts = [];
        if (incomplete > 0) {
            parts.push(t.incomplete(incomplete));
        }
        if (damaged > 0) {
            parts.push(t.mayBeDamaged(damaged));
        }
        return t.filesCutCount(written) + t.join + t.listJoin(parts);
    }

    // result: { cut, inspection, cancelled, error } as page.js keeps it.
    // Returns { verdict, sentences, files, counts }: `verdict` one of
    // Verdicts, `sentences` what the outcome says, in order (what the image
    // is, then its files).
    function imageVerdict(result, t) {
        if (result.error) {
            return { verdict: 'failed', sentences: [t.crashed(result.name, result.error)], files: [], counts: countStates([]) };
        }
        if (result.cut === null) {
            return { verdict: result.cancelled ? 'cancelled' : 'pending',
                sentences: result.cancelled ? [t.stoppedHere(result.name)] : [], files: [], counts: countStates([]) };
        }
        const inspection = result.inspection;
        const report = inspection && inspection.report ? inspection.report : null;
        // The states will not come where the inspection cannot give them.
        const unchecked = report === null && (result.cancelled || (inspection !== null && !inspection.report));
        const files = fileStates(result.cut, report, unchecked);
        const counts = countStates(files);
        const sentences = [];
        let verdict;
        if (report === null) {
            verdict = unchecked ? 'unchecked' : 'pending';
            sentences.push(files.length === 0 ? t.noFilesCut : t.filesCutCount(files.length));
            if (unchecked && files.length > 0) {
                sentences.push(result.cancelled ? t.notCheckedCancelled : t.notCheckedNoReport);
            }
            return { verdict, sentences, files, counts };
        }
        if (notAnImage(report)) {
            sentences.push(report.size === 0 ? t.notD88Empty : t.notD88Image);
            if (files.length > 0) {
                sentences.push(countsSentence(files, t));
            }
            return { verdict: 'not-d88', sentences, files, counts };
        }
        const cutOff = diskCutOff(report);
        if (cutOff !== null) {
            sentences.push(t.endsInside(cutOff.index, diskPlace(cutOff, t)));
        }
        if (headerDamaged(report)) {
            sentences.push(t.headerDamaged(report.disks[0].index));
        }
        sentences.push(countsSentence(files, t, cutOff), ...originSentences(files, t));
        if (cutOff !== null) {
            verdict = 'truncated';
        } else if (counts.short + counts.missing > 0) {
            verdict = 'incomplete';
        } else if (counts.damaged > 0) {
            verdict = 'damaged';
        } else if (files.some((file) => file.notOn.length > 0)) {
            verdict = 'kept';
        } else {
            verdict = files.length > 0 ? 'complete' : 'no-files';
        }
        return { verdict, sentences, files, counts };
    }

    // The verdicts, the worst first; each has its word in Texts' verdictName.
    const Verdicts = ['failed', 'cancelled', 'not-d88', 'truncated', 'incomplete', 'damaged', 'kept', 'unchecked', 'pending',
        'no-files', 'complete'];

    // "title 1 A, B, C, user disk" where each letter comes once, and
    // "title 2: 32 × disk A, 32 × disk B" where they repeat, as on a file of
    // many copies; then the disks past the ones tolvcut reads, where there
    // are any.
    function recognisedSentence(report, t) {
        const disks = report.disks.filter(recognised);
        const notRead = report.disks.filter((disk) => disk.tolvcut && disk.tolvcut.verdict === 'not-read').length;
        const sentences = [];
        if (disks.length === 0) {
            sentences.push(t.recognisedNone);
        } else {
            const byTitle = new Map();
            for (const disk of disks) {
                const letters = byTitle.get(disk.tolvcut.title) || new Map();
                letters.set(disk.tolvcut.disk, (letters.get(disk.tolvcut.disk) || 0) + 1);
                byTitle.set(disk.tolvcut.title, letters);
            }
            const titles = [...byTitle].map(([title, letters]) => ([...letters.values()].every((count) => count === 1)
                ? t.titleDisks(title, [...letters.keys()].map(t.diskLetter))
                : t.titleDiskCounts(title, [...letters].map(([letter, count]) => t.diskCount(count, letter)))));
            sentences.push(t.recognisedDisks(disks.length, report.disks.length, titles));
        }
        if (notRead > 0) {
            sentences.push(t.disksNotRead(report.disks.length - notRead, notRead));
        }
        return sentences.join(t.join);
    }

    root.plannedFiles = plannedFiles;
    root.fileStates = fileStates;
    root.failedReads = failedReads;
    root.imageVerdict = imageVerdict;
    root.notAnImage = notAnImage;
    root.recognisedSentence = recognisedSentence;
    root.Verdicts = Verdicts;
    root.FileStates = FileStates;
})(this);
