// d88info's problems in Japanese, one sentence per problem code: what the
// code means, as d88info's own table says it in English. The page shows the
// sentence in place of d88info's English message, and the English message
// where a code has no sentence here. A test checks that the table names
// exactly d88info's codes.
(function (root) {
    'use strict';

    const ProblemTexts = {
        ja: {
            'disk-size-zero': 'ディスクのサイズ欄が 0 です。ディスクの連なりはここで終わり、tolvcut はディレクトリの以後の項目すべてでこのディスクを読み直します。',
            'disk-size-too-small': 'ディスクのサイズ欄が 1 から 687 で、ヘッダより小さいです。ディスクの連なりはここで終わります。',
            'disk-past-end': 'ディスクのサイズ欄がファイルの終わりを越えています。イメージは途中で切れています。',
            'trailing-bytes': '最後のディスクの後に 1 から 687 バイトが残っています。ディスクのヘッダには足りません。',
            'too-many-disks': 'ファイルに 64 枚を超えるディスクがあります。tolvcut は最初の 64 枚を読みます。',
            'media-unknown': 'メディアバイトが 0x00 (2D)、0x10 (2DD)、0x20 (2HD)、0x30 (1D)、0x40 (1DD) のどれでもありません。',
            'no-disk': 'ファイルにディスクがひとつもありません。空か、688 バイトのディスクヘッダより短いファイルです。',
            'beyond-reach': 'ファイルが D88 の位置 (符号付き 32 ビット) で届く 2,147,483,647 バイトより大きいです。その先のバイトは tolvcut も d88info も読みません。',
            'name-unterminated': '名前欄の 16 バイトにも、その次のバイトにもゼロがありません。名前の終わりを探してはいけません。',
            'media-layout-mismatch': 'トラックがメディアバイトの許す量を超えています。1 トラックのデータがそのメディアのトラックに入る量 (2D、2DD、1D、1DD で 6,250 バイト、2HD で 12,500 バイト。データサイズとサイズコードが食い違うレコードは小さいほうで数えます) より多いか、2D のディスクがスロット 84 以降を使っているか、片面のディスク (1D、1DD) がスロット 2C + 1 にヘッド 1 のトラックを持っています。',
            'short-track-table': 'トラックテーブルが 164 項目でなく 160 項目です。最初のトラックがその終わりのオフセット 672 (0x2A0) から始まり、164 項目のテーブルならスロット 160 から 163 にあたる 16 バイトはそのトラックの最初のレコードのヘッダです。d88info はそこからトラックを読みませんが、tolvcut は 164 項目すべてを読みます。最後の 4 項目を tolvcut がどう読むかはメッセージにあります。',
            'track-offset-disk-size': 'トラックのオフセットがディスクのサイズと同じで、そこからはディスクのトラックが始まりえません。空きスロットをこう書く書き手があり、d88info はこのスロットをトラックなしとして扱います。tolvcut はディスクの終わりから始まるトラックとして読み、その判定もその読み方に従います。',
            'track-offset-outside-disk': 'トラックのオフセットが 0 でなく、ディスクのヘッダの中 (688 未満、160 項目のトラックテーブルでは 672 未満) か、ディスクのサイズより大きいです。',
            'tracks-overlap': 'トラックのレコードが別のトラックのレコードに重なっています。',
            'tracks-out-of-order': 'トラックが、より小さいスロットのトラックより前に格納されています。',
            'record-past-end': 'レコードのヘッダかデータが、ディスクかファイルの終わりを越えています。',
            'count-mismatch': 'レコードのセクタ数が、そのトラックの最初のレコードと違います。',
            'walk-past-track': 'トラックにないセクタを tolvcut が探すと、トラックの最後のレコードを越えて、その後ろのデータまで読み進みます。',
            'walk-ends-early': 'tolvcut のトラック内の探索が、最後のレコードより前で止まります。その後ろのレコードは読めません。',
            'records-hidden': 'トラックのセクタ数が、次のトラックかディスクの終わりまでに格納されたレコードより少なく、読み手には残りのレコードが見えません。',
            'mixed-density': '1 つのトラックに単密度 (FM、密度バイト 0x40) と倍密度 (MFM、0x00) のレコードが混在しています。トラックを 1 つの密度で読む読み手は、そのトラックを受け付けないか、もう一方の密度のレコードを失います。',
            'density-unknown': 'トラックに、密度バイトが 0x00 (倍密度、MFM) でも 0x40 (単密度、FM) でもないレコードがあります。このバイトの意味は読み手によって違います。',
            'count-bytes-swapped': 'トラックの最初のレコードのセクタ数が 256 以上で、下位バイトが 0 です。上位バイトを先に格納した (16 が 0x1000 になる) 書き手の誤りと思われ、入れ替えた値として読む読み手もあります。tolvcut と d88info は格納された値のとおりに読みます。',
            'track-shared': 'トラックのオフセットが、より小さいスロットのトラックの始まりと同じです。2 つのスロットが 1 つのトラックを指しており、d88info はそのトラックを小さいほうのスロットで一度だけ読み、大きいほうのスロットにも同じレコードとして報告します (セクタの一覧は小さいほうのスロットにだけ載ります)。メッセージがそのスロットを示します。',
            'sector-missing': 'トラックの最小と最大の R の間にセクタ番号の抜けがあります。',
            'duplicate-sector': '1 つのトラックに同じ C、H、R、N が 2 回あります。読み手は最初のほうを使います。',
            'size-mismatch': 'レコードのデータサイズが、サイズコード N の示す 128 << N バイトと違います。',
            'sector-status': 'レコードのステータスが 0 でも 0x10 でもありません。ダンプしたときにセクタを正常に読めませんでした。',
            'deleted-data': 'レコードに削除データのマークがあるか、ステータスが 0x10 です。',
            'deleted-status-disagree': '削除データのマークとステータスバイトが食い違っています (マークなしでステータス 0x10、またはマークありでステータス 0x00)。どちらを見るかで読み手の結果が変わります。',
            'address-mismatch': 'レコードの C か H が、そのトラックスロットの位置と違います。',
            'cut-short': 'tolvcut が書き出すファイルが、カタログの示すバイト数より短いか、まったく書き出せません。',
            'cut-file-damaged': 'tolvcut が書き出すファイルの元になるレコードの中に、正常に読めなかったもの (CRC エラーなどのステータス、サイズコードと違うサイズ) があります。ファイルに壊れたバイトが含まれているかもしれません。削除データのマークや重複したアドレスは損傷ではありません。',
            'too-many-problems': '検査で見つかった問題が、d88info が保持できる上限の 16,384 件に達しました (損傷したレコードが何千もあるトラックのファイル)。それ以後の問題は一覧に載らず、報告は最後の問題が見つかったディスクで終わります。',
        },
    };

    // The problem's text in `language`: the table's sentence, else d88info's own.
    function problemText(problem, language) {
        const table = ProblemTexts[language];
        return (table && table[problem.code]) || problem.message;
    }

    root.ProblemTexts = ProblemTexts;
    root.problemText = problemText;
})(this);
