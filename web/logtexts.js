// tolvcut's messages in English: a pattern a message, as tolvcut prints it
// in Japanese, and its meaning, as the table of messages in doc/tolvcut.md
// says it. The English page shows the meaning beside each line of the log.
// A test checks that every message tolvcut has matches a pattern here and
// that the documentation's table and this one list the same messages.
(function (root) {
    'use strict';

    const titleOf = (name) => (name === 'トルヴァニクII' ? 2 : 1);

    // [pattern, meaning from the pattern's match]; a line matches whole,
    // without its line break.
    const LogTexts = [
        [/^(トルヴァニク(?:II)?) : ゲームディスク([A-C])を認識しました\. ?$/,
            (m) => `title ${titleOf(m[1])}, game disk ${m[2]} recognised`],
        [/^(トルヴァニク(?:II)?) : ユーザーディスクを認識しました\. ?$/,
            (m) => `title ${titleOf(m[1])}, user disk recognised`],
        [/^cutting \.\.\. (.+)$/, (m) => `the file ${m[1]} is being written`],
        [/^Usage: .* \[d88file\]$/, () => 'not exactly one image given'],
        [/^D88 ファイルをこのプログラムのアイコンにドロップしてください\.$/, () => 'drop a D88 file on the program\'s icon'],
        [/^エラー: フォルダ (.+) を作れません: (.+)$/, (m) => `error: the folder ${m[1]} cannot be made: ${m[2]}; that image is not cut`],
        [/^終了するには Enter キーを押してください\.$/, () => 'press Enter to end'],
        [/^ファイルをオープンできません\.$/, () => 'the image cannot be opened'],
        [/^警告: (.+) は (\d+) バイト中 (\d+) バイトしか読めませんでした\.$/,
            (m) => `warning: only ${m[3]} of the ${m[2]} bytes of ${m[1]} could be read (a damaged track); the file holds the whole sectors that could be read`],
        [/^警告: (.+) には読み取りに失敗したセクタ (\d+) 個のデータが含まれます\. d88info (.+) で確かめてください\.$/,
            (m) => `warning: ${m[1]} holds the bytes of ${m[2]} sectors whose read failed when the disk was dumped; the bytes are cut as they are, and d88info ${m[3]} shows which records`],
        [/^警告: (.+) には (\d+) 枚を超えるディスクがあります\. 最初の \d+ 枚だけを読みます\.$/,
            (m) => `warning: ${m[1]} holds more than ${m[2]} disks; only the first ${m[2]} are read`],
        [/^エラー: (.+) はシークできません\. 通常のファイルを指定してください\.$/, (m) => `error: ${m[1]} cannot be sought; give a regular file`],
        [/^エラー: (.+) を読み込めません: (.+)$/, (m) => `error: ${m[1]} cannot be read: ${m[2]}`],
        [/^エラー: (.+) は読み込み中に短くなりました\. 切り出しを中止します\.$/,
            (m) => `error: ${m[1]} became shorter while it was read; the cutting stops`],
        [/^エラー: (.+) を書き込めません: 一時ファイルの名前が空いていません$/,
            (m) => `error: ${m[1]} cannot be written: every name for its temporary file is taken`],
        [/^エラー: (.+) を書き込めません: (.+)$/, (m) => `error: ${m[1]} cannot be written: ${m[2]}`],
        [/^エラー: (.+) は読み込み中のイメージと同じファイルなので書き込みません\.$/,
            (m) => `error: ${m[1]} is the image being read, so it is not written`],
        [/^エラー: (.+) は標準出力と同じファイルなので書き込みません\.$/,
            (m) => `error: ${m[1]} is the file standard output goes to, so it is not written`],
        [/^警告: (.+) のデータはこのディスクにありません\. 切り出しませんでした\.$/,
            (m) => `warning: the disk does not hold ${m[1]} (a damaged or incomplete dump), so it was not cut`],
        [/^エラー: (.+) は標準エラー出力と同じファイルなので書き込みません\.$/,
            (m) => `error: ${m[1]} is the file standard error goes to, so it is not written`],
        [/^エラー: 標準出力は (.+) と同じファイルなので書き込みません\.$/,
            (m) => `error: standard output is the image ${m[1]} itself, so nothing is written to it`],
        [/^エラー: 標準エラー出力は (.+) と同じファイルなので書き込みません\.$/,
            (m) => `error: standard error is the image ${m[1]} itself`],
        [/^エラー: 標準出力に書き込めません: (.+)$/, (m) => `error: standard output could not be written: ${m[1]}`],
    ];

    // The English meaning of one line of tolvcut's log, or null for a line
    // the table does not know.
    function logLineMeaning(line) {
        for (const [pattern, meaning] of LogTexts) {
            const match = pattern.exec(line);
            if (match !== null) {
                return meaning(match);
            }
        }
        return null;
    }

    root.LogTexts = LogTexts;
    root.logLineMeaning = logLineMeaning;
})(this);
