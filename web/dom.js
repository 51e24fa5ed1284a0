// The helpers every part of the page builds its elements with.
(function (root) {
    'use strict';

    // A new `tag` element, with `className` and text `text` where given.
    function element(tag, className, text) {
        const node = document.createElement(tag);
        if (className) {
            node.className = className;
        }
        if (text !== undefined) {
            node.textContent = text;
        }
        return node;
    }

    // A table under `columns`, its body left for the caller's rows, in a
    // region that scrolls by keyboard too, named `label` for a screen reader.
    function scrollingTable(caption, columns, { className, label = caption } = {}) {
        const node = element('table', className);
        node.append(element('caption', null, caption));
        const head = element('tr');
        for (const column of columns) {
            const cell = element('th', null, column);
            cell.scope = 'col';
            head.append(cell);
        }
        node.append(element('thead'));
        node.tHead.append(head);
        const body = element('tbody');
        node.append(body);
        const scroller = element('div', 'table-scroll');
        scroller.tabIndex = 0;
        scroller.setAttribute('role', 'region');
        scroller.setAttribute('aria-label', label);
        scroller.append(node);
        return { scroller, body };
    }

    // A table of `rows` (arrays of values) under `columns`, as scrollingTable.
    function table(caption, columns, rows, label = caption) {
        const { scroller, body } = scrollingTable(caption, columns, { label });
        for (const row of rows) {
            const line = element('tr');
            row.forEach((value) => line.append(element('td', null, String(value))));
            body.append(line);
        }
        return scroller;
    }

    root.element = element;
    root.scrollingTable = scrollingTable;
    root.table = table;
})(this);
