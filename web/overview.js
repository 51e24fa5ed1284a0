// A batch of several images opens with a table, a row an image: its name (a
// link to its section), its verdict, and how many of its files are complete,
// may be damaged, are short or missing, so that the first screen answers for
// every image, not only the first one.
(function (root) {
    'use strict';

    // The verdicts under which the files' states are not known.
    const Unknown = ['failed', 'cancelled', 'unchecked', 'pending'];

    // rows: [{ name, label (the name told apart from another image's of the
    // same name), target (the id of its section), said (its imageVerdict) }].
    function overviewTable(rows, t) {
        const columns = t.overviewColumns;
        const { scroller, body } = scrollingTable(t.overview,
            [columns.name, columns.verdict, columns.complete, columns.damaged, columns.short, columns.missing],
            { className: 'overview-table' });
        for (const { name, label, target, said } of rows) {
            const row = element('tr', 'verdict-' + said.verdict);
            row.dataset.testid = 'overview-row';
            row.dataset.name = name;
            row.dataset.verdict = said.verdict;
            const link = element('a', null, label || name);
            link.href = '#' + target;
            const nameCell = element('th');
            nameCell.scope = 'row';
            nameCell.append(link);
            const known = !Unknown.includes(said.verdict);
            const count = (state) => element('td', 'count', known ? String(said.counts[state]) : '–');
            row.append(nameCell, element('td', 'verdict', t.verdictName[said.verdict]),
                ...FileStates.map(count));
            // Each cell named by its column, for the narrow screen's stacked rows.
            row.querySelectorAll('td').forEach((cell, i) => {
                cell.dataset.label = [columns.verdict, ...FileStates.map((state) => columns[state])][i];
            });
            body.append(row);
        }
        return scroller;
    }

    root.overviewTable = overviewTable;
})(this);
