// Two dumps of one disk compared by d88info (--compare --json): for each
// file of the series, whether both give the same bytes and, where not, which
// dump to take it from; then every difference d88info lists, as a table.
(function (root) {
    'use strict';

    // The dump to take a differing file from: the one whose run read
    // cleanly and gave no fewer bytes than the other; null when neither.
    function betterSide(file) {
        const cleanA = file.damageA.length === 0;
        const cleanB = file.damageB.length === 0;
        if (cleanA && file.bytesA >= file.bytesB && (!cleanB || file.bytesA > file.bytesB)) {
            return 'A';
        }
        if (cleanB && file.bytesB >= file.bytesA && (!cleanA || file.bytesB > file.bytesA)) {
            return 'B';
        }
        return null;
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
        const said = element('p', 'explanation', report.identical ? t.compareIdentical : t.compareDiffer(differences.length));
        said.dataset.testid = 'compare-outcome';
        section.append(said);

        const files = disks.flatMap((disk) => disk.files || []);
        if (files.length > 0) {
            const rows = files.map((file) => {
                const side = file.same ? null : betterSide(file);
                return [file.name, t.bytes(file.bytesA), t.bytes(file.bytesB),
                    file.same ? t.compareSame : side ? t.compareTake(side) : t.compareEither];
            });
            const columns = t.compareColumns;
            const files_ = table(t.compareFiles, [columns.name, columns.a, columns.b, columns.verdict], rows);
            files_.querySelectorAll('tbody tr').forEach((row, i) => {
                row.dataset.testid = 'compare-file';
                row.dataset.name = files[i].name;
                row.dataset.take = files[i].same ? 'same' : betterSide(files[i]) || 'neither';
            });
            section.append(files_);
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
            section.append(details);
        }
        return section;
    }

    root.comparisonSection = comparisonSection;
})(this);
