// The one helper every part of the page builds its elements with.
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

    root.element = element;
})(this);
