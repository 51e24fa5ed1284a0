// The page's own words in English and Japanese. The programs' messages and
// d88info's findings are theirs and are shown as they print them.
// Elements marked data-text="key" show Texts[language][key]; the functions
// among the entries build the sentences that carry figures.
(function (root) {
    'use strict';

    const number = (language) => (value) => Number(value).toLocaleString(language);
    const en = number('en');
    const ja = number('ja');

    const Texts = {
        en: {
            pageTitle: 'tolvcut: the music files of a D88 image, in the browser',
            tagline: 'Cuts the sound driver and the music files out of the Tolvanik game disks in a D88 image, and shows what is in the image.',
            dropHint: 'Drop a D88 image (.d88, .d77) anywhere on this page, or',
            choose: 'choose a file',
            privacy: 'The image never leaves this computer: the programs run inside this page, and the page works offline.',
            noFileYet: 'No image opened yet.',
            working: (name) => `Reading ${name} …`,
            finished: (name, status) => `tolvcut finished on ${name} with exit status ${status}.`,
            failed: (name, status) => `tolvcut stopped on ${name} with exit status ${status}.`,
            crashed: (name, reason) => `The page could not run the programs on ${name}: ${reason}`,
            messages: 'tolvcut’s messages',
            noMessages: 'tolvcut printed nothing: it found no disk of the series to announce.',
            files: 'Files cut',
            noFiles: 'tolvcut wrote no files.',
            bytes: (count) => `${en(count)} bytes`,
            zip: (name) => `Download all as ${name}`,
            report: 'What is in the image (d88info)',
            noInspector: 'The inspector d88info is not part of this build of the page, so only tolvcut’s messages and files are shown.',
            inspectorFailed: (reason) => `d88info could not report on the image: ${reason}`,
            fileSummary: (size, disks) => `${en(size)} bytes, ${en(disks)} ${disks === 1 ? 'disk' : 'disks'}.`,
            noDisk: (size) => `This is not a D88 image: d88info found no disk in its ${en(size)} bytes.`,
            damaged: (errors, warnings) => `d88info found ${en(errors)} ${errors === 1 ? 'error' : 'errors'} and ${en(warnings)} ${warnings === 1 ? 'warning' : 'warnings'}: the image is damaged, or it is not a D88 image. The problems are listed below.`,
            warningsOnly: (warnings) => `d88info found ${en(warnings)} ${warnings === 1 ? 'warning' : 'warnings'}; the problems are listed below.`,
            clean: 'd88info found nothing wrong with the image.',
            recognisedCount: (recognised, disks) => `tolvcut recognises ${en(recognised)} of the ${en(disks)} ${disks === 1 ? 'disk' : 'disks'}.`,
            fileProblems: 'Problems of the file as a whole',
            disk: (index) => `Disk ${index}`,
            diskName: 'Name',
            emptyName: '(none)',
            media: 'Media',
            unknownMedia: 'unknown',
            writeProtect: 'Write protection',
            protectedYes: 'on',
            protectedNo: 'off',
            place: 'Offset, size field, bytes present',
            tracks: 'Tracks',
            sectors: 'Sectors',
            verdict: 'tolvcut',
            recognised: (title, disk) => `recognised: title ${title}, disk ${disk}`,
            notRecognised: 'not recognised',
            cutPlan: 'Files it cuts from this disk',
            expected: (bytes, expected) => `${en(bytes)} of ${en(expected)} bytes`,
            problems: 'Problems',
            placeDisk: (disk) => `disk ${disk}`,
            placeSlot: (slot) => `track slot ${slot}`,
            placeRecord: (record) => `record ${record}`,
            placeOffset: (offset) => `offset ${offset}`,
            severity: { error: 'error', warning: 'warning', info: 'info' },
            map: 'Disk map: one column per track slot, one cell per sector record in stored order',
            mapPending: 'Drawing the map …',
            mapFailed: (reason) => `The map could not be drawn: ${reason}`,
            legendNormal: 'normal',
            legendDeleted: 'deleted data',
            legendError: 'CRC or other error status',
            legendSize: 'data size differs from N',
            legendOther: 'other problem',
            legendCatalogued: 'cut by tolvcut',
            sectorSlot: (slot, record) => `track slot ${slot}, record ${record}`,
            sectorStatus: 'status',
            sectorSize: 'data size',
            sectorOffset: 'offset',
            sectorFile: (name) => `part of ${name}`,
        },
        ja: {
            pageTitle: 'tolvcut: D88 イメージの音楽ファイルをブラウザで',
            tagline: 'D88 イメージにあるトルヴァニクのゲームディスクから、サウンドドライバと音楽ファイルを切り出し、イメージの中身を表示します。',
            dropHint: 'D88 イメージ (.d88, .d77) をこのページにドロップするか、',
            choose: 'ファイルを選択',
            privacy: 'イメージはこのコンピュータの外へ出ません。プログラムはこのページの中で動き、オフラインでも使えます。',
            noFileYet: 'まだイメージを開いていません。',
            working: (name) => `${name} を読み込み中…`,
            finished: (name, status) => `tolvcut は ${name} の処理を終了しました (終了ステータス ${status})。`,
            failed: (name, status) => `tolvcut は ${name} の処理を中断しました (終了ステータス ${status})。`,
            crashed: (name, reason) => `${name} に対してプログラムを実行できませんでした: ${reason}`,
            messages: 'tolvcut のメッセージ',
            noMessages: 'tolvcut は何も表示しませんでした。シリーズのディスクが見つかりませんでした。',
            files: '切り出したファイル',
            noFiles: 'tolvcut はファイルを書き出しませんでした。',
            bytes: (count) => `${ja(count)} バイト`,
            zip: (name) => `すべてを ${name} としてダウンロード`,
            report: 'イメージの中身 (d88info)',
            noInspector: 'このページには検査プログラム d88info が含まれていないため、tolvcut のメッセージとファイルだけを表示します。',
            inspectorFailed: (reason) => `d88info はこのイメージを報告できませんでした: ${reason}`,
            fileSummary: (size, disks) => `${ja(size)} バイト、ディスク ${ja(disks)} 枚。`,
            noDisk: (size) => `これは D88 イメージではありません。d88info は ${ja(size)} バイトの中にディスクを見つけられませんでした。`,
            damaged: (errors, warnings) => `d88info はエラー ${ja(errors)} 件、警告 ${ja(warnings)} 件を見つけました。イメージが壊れているか、D88 イメージではありません。問題は下に一覧します。`,
            warningsOnly: (warnings) => `d88info は警告 ${ja(warnings)} 件を見つけました。問題は下に一覧します。`,
            clean: 'd88info はイメージに問題を見つけませんでした。',
            recognisedCount: (recognised, disks) => `tolvcut は ${ja(disks)} 枚のうち ${ja(recognised)} 枚を認識します。`,
            fileProblems: 'ファイル全体の問題',
            disk: (index) => `ディスク ${index}`,
            diskName: '名前',
            emptyName: '(なし)',
            media: 'メディア',
            unknownMedia: '不明',
            writeProtect: 'ライトプロテクト',
            protectedYes: 'あり',
            protectedNo: 'なし',
            place: '位置、サイズ欄、実在バイト数',
            tracks: 'トラック',
            sectors: 'セクタ',
            verdict: 'tolvcut',
            recognised: (title, disk) => `認識: タイトル ${title}、ディスク ${disk}`,
            notRecognised: '認識しない',
            cutPlan: 'このディスクから切り出すファイル',
            expected: (bytes, expected) => `${ja(expected)} バイト中 ${ja(bytes)} バイト`,
            problems: '問題',
            placeDisk: (disk) => `ディスク ${disk}`,
            placeSlot: (slot) => `トラックスロット ${slot}`,
            placeRecord: (record) => `レコード ${record}`,
            placeOffset: (offset) => `オフセット ${offset}`,
            severity: { error: 'エラー', warning: '警告', info: '情報' },
            map: 'ディスクマップ: 列がトラックスロット、セルが格納順のセクタレコード',
            mapPending: 'マップを描画中…',
            mapFailed: (reason) => `マップを描画できませんでした: ${reason}`,
            legendNormal: '正常',
            legendDeleted: '削除データ',
            legendError: 'CRC などのエラーステータス',
            legendSize: 'データサイズが N と不一致',
            legendOther: 'その他の問題',
            legendCatalogued: 'tolvcut が切り出す',
            sectorSlot: (slot, record) => `トラックスロット ${slot}、レコード ${record}`,
            sectorStatus: 'ステータス',
            sectorSize: 'データサイズ',
            sectorOffset: 'オフセット',
            sectorFile: (name) => `${name} の一部`,
        },
    };

    const Languages = Object.keys(Texts);

    // The browser's first preferred language we have texts for, else English.
    function preferredLanguage(navigatorLike) {
        const wanted = (navigatorLike.languages && navigatorLike.languages.length
            ? navigatorLike.languages : [navigatorLike.language || 'en']);
        for (const tag of wanted) {
            const primary = String(tag).toLowerCase().split('-')[0];
            if (Languages.includes(primary)) {
                return primary;
            }
        }
        return 'en';
    }

    root.Texts = Texts;
    root.Languages = Languages;
    root.preferredLanguage = preferredLanguage;
})(this);
