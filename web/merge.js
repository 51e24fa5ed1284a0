// The two dumps of a comparison merged by d88merge into one image: whether
// the merged image is clean, by d88merge's exit status (0 clean, 2 written
// with records still damaged, in conflict or missing, 1 nothing written),
// the download of the merged image, and d88merge's report as it printed it.
// The files tolvcut cuts from the merged image follow at once, in a result
// of their own, as for any image the page is given.
(function (root) {
    'use strict';

    const utf8 = new TextDecoder('utf-8');
    const Written = { 0: 'clean', 2: 'not-clean' };

    // What came of the merge: 'missing' (no d88merge in this build),
    // 'failed', or how the written image is.
    function mergeOutcome(answer) {
        if (answer.missing) {
            return 'missing';
        }
        return answer.image && Written[answer.status] ? Written[answer.status] : 'failed';
    }

    // merge: { answer: { missing } | { status, log, stderr, name, image }
    // | { error }, url: the merged image's download or null }.
    function mergeSection(merge, view) {
        const { t } = view;
        const section = element('section', 'merge');
        section.dataset.testid = 'merge';
        const heading = element('h2', null, t.merge);
        heading.id = 'merge-heading';
        section.append(heading);
        const answer = merge.answer;
        const outcome = mergeOutcome(answer);
        section.dataset.outcome = outcome;
        const words = {
            missing: () => t.noMerger,
            failed: () => t.mergeFailed(answer.error || answer.stderr || `exit status ${answer.status}`),
            clean: () => t.mergeClean(answer.name),
            'not-clean': () => t.mergeNotClean(answer.name),
        };
        const said = element('p', 'explanation', words[outcome]());
        said.dataset.testid = 'merge-outcome';
        section.append(said);
        if (merge.url !== null) {
            const link = element('a', 'button primary', t.mergeDownload(answer.name));
            link.dataset.testid = 'merged-image';
            link.href = merge.url;
            link.download = answer.name;
            const line = element('p');
            line.append(link);
            section.append(line);
        }
        // A run that wrote nothing said why on standard error, in the sentence
        // above. The report is folded: the merged image's verdict comes next.
        if (answer.log !== undefined && outcome !== 'failed') {
            const fold = element('details', 'merge-details');
            fold.append(element('summary', null, t.mergeReport));
            fold.append(messagesPart(answer.log, {
                id: 'merge-log', heading: t.mergeReport, of: heading.id, empty: t.mergeSaidNothing,
                decoder: utf8, lang: 'en', testid: 'merge-report',
            }, t));
            section.append(fold);
        }
        return section;
    }

    root.mergeSection = mergeSection;
    root.mergeOutcome = mergeOutcome;
})(this);
