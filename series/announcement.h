#pragma once
// What is announced on recognising each disk of the series: the title and
// the disk, in Japanese. The texts are Shift_JIS (code page 932) bytes, as the
// native console shows them, kept as byte escapes so that no editor or
// compiler setting can change them.

namespace series {

// The announcement for disk `letter` of title 1 or 2, a whole line, or null
// for a letter that is not announced.
const char* recognitionMessage(int title, char letter);

}  // namespace series
