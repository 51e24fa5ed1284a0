// Two dumps of one disk compared by d88info (--compare --json): for each
// file of the series, the disk and title it comes from, whether both give
// the same bytes and, where not, which dump to take it from (d88info's
// `take`); then every difference d88info lists, as a table.
(function (root) {
    'use strict';

    // "disk 0 (title 1, disk A)", each side's where the two disks differ.
    function diskWords(pair, t) {
        const place = (side) => (side ? t.diskPlace(side.title, side.disk) : t.notRecognised);
        const a = place(pair.tolvcutA);
        const b = place(pair.tolvcutB);
        return t.compareDisk(pair.index, a === b ? a : `A ${a}, B ${b}`);
    }

    // Each cell named by its column, for the narrow screen's stacked rows.
    function labelCells(row, columns) {
        const names = [columns.name, columns.disk, columns.a, columns.b, columns.verdict];
        row.querySelectorAll('td').forEach((cell, i) => {
            cell.dataset.label = names[i];
        });
    }

    // The files both dumps give alike are hidden behind one line ("22 files
    // the same") that shows them: the rows that differ are the answer.
    function foldSameRows(scroller, same, t) {
        const rows = [...scroller.querySelectorAll('tbody tr[data-take=same]')];
        if (same === 0) {
            return;
        }
        rows.forEach((row) => {
            row.hidden = true;
        });
        const line = element('p', 'same-files');
        line.dataset.testid = 'compare-same';
        line.dataset.count = String(same);
        const toggle = element('button', 'secondary small', t.showRows);
        toggle.type = 'button';
        toggle.setAttribute('aria-expanded', 'false');
        toggle.addEventListener('click', () => {
            const open = toggle.getAttribute('aria-expanded') !== 'true';
            rows.forEach((row) => {
                row.hidden = !open;
            });
            toggle.setAttribute('aria-expanded', String(open));
            toggle.textContent = open ? t.hideRows : t.showRows;
        });
        line.append(element('span', null, t.compareSameCount(same)), ' ', toggle);
        scroller.after(line);
    }

    // How many places the two dumps differ in: those d88info lists, and
    // those it counts past the most it lists (a disk pair's `unlisted`).
    function differenceCounts(report) {
        const disks = report.disks || [];
        const listed = disks.reduce((sum, disk) => sum + (disk.differences || []).length, 0);
        const unlisted = disks.reduce((sum, disk) => sum + (disk.unlisted || 0), 0);
        return { listed, unlisted };
    }

    // What the comparison says first: the same, or how many places differ,
    // and that the rest are not listed where d88info cut its list short.
    function comparisonOutcome(report, t) {
        if (report.identical) {
            return t.compareIdentical;
        }
        const { listed, unlisted } = differenceCounts(report);
        const said = t.compareDiffer(listed + unlisted);
        return unlisted === 0 ? said : `${said}${t.join}${t.compareUnlisted(listed, unlisted)}`;
    }

    // comparison: { names: [a, b], answer: { report } | { error } | { missing } }.
    function comparisonSection(comparison, view) {
        const { t } = view;
        const section = element('section', 'comparison');
        section.dataset.testid = 'comparison';
        section.append(element('h2', null, t.comparison));
        section.append(element('p', 'quiet', `A: ${comparison.names[0]} · B: ${comparison.names[1]}`));
        const answer = comparison.answer || {};
        if (answer.missing) {
            section.append(element('p', 'explanation', t.noInspector));
            return section;
        }
        if (!answer.report) {
            section.append(element('p', 'explanation', t.compareFailed(answer.error)));
            return section;
        }
        const report = answer.report;
        const disks = report.disks || [];
        const differences = disks.flatMap((disk) => disk.differences.map((difference) => ({ disk: disk.index, ...difference })));
        const said = element('p', 'explanation', comparisonOutcome(report, t));
        said.dataset.testid = 'compare-outcome';
        section.append(said);

        const files = disks.flatMap((disk) => (disk.files || []).map((file) => ({ ...file, pair: disk })));
        if (files.length > 0) {
            const verdict = { same: t.compareSame, A: t.compareTake('A'), B: t.compareTake('B'), neither: t.compareEither };
            const rows = files.map((file) => [file.name, diskWords(file.pair, t), t.bytes(file.bytesA), t.bytes(file.bytesB),
                verdict[file.take] || t.compareEither]);
            const columns = t.compareColumns;
            const files_ = table(t.compareFiles, [columns.name, columns.disk, columns.a, columns.b, columns.verdict], rows);
            files_.querySelectorAll('tbody tr').forEach((row, i) => {
                row.dataset.testid = 'compare-file';
                row.dataset.name = files[i].name;
                row.dataset.disk = String(files[i].pair.index);
                row.dataset.take = files[i].take || 'neither';
                labelCells(row, columns);
            });
            section.append(files_);
            foldSameRows(files_, files.filter((file) => file.take === 'same').length, t);
        }
        if (differences.length > 0) {
            const details = element('details', 'differences');
            details.open = differences.length <= 20;
            details.append(element('summary', null, `${t.compareDifferences} (${differences.length})`));
            const columns = t.compareDiffColumns;
            details.append(table(t.compareDifferences, [columns.disk, columns.slot, columns.address, columns.what],
                // A whole track has no address, the bytes after the last disk
                // neither slot nor address.
                differences.map((d) => [d.disk, d.slot === null ? '' : d.slot,
                    d.c === null ? '' : `${d.c} ${d.h} ${d.r} ${d.n}`, t.compareWhat[d.what] || d.what])));
            const { listed, unlisted } = differenceCounts(report);
            if (unlisted > 0) {
                const rest = element('p', 'quiet', t.compareUnlisted(listed, unlisted));
                rest.dataset.testid = 'compare-unlisted';
                details.append(rest);
            }
            section.append(details);
        }
        return section;
    }

    root.comparisonSection = comparisonSection;
    root.comparisonOutcome = comparisonOutcome;
})(this);
