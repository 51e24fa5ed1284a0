#pragma once
// What a person reads apart from what a program reads. The messages are
// Shift_JIS (code page 932) bytes, and a file, a pipe or a redirected stream
// gets exactly those, for the programs that read them. A terminal that shows
// another character set gets the program's own texts converted to it, so
// that the Japanese reads as Japanese; the decision is taken here alone, once
// for each stream.
//
// - POSIX: when the stream is a terminal and the locale's character set
//   (LC_CTYPE from the environment) is not Shift_JIS, the texts are
//   converted with iconv. What fills a %s (a file name, the system's reason)
//   is already in the locale's character set and goes out as it is; a byte
//   that does not convert goes out as it is too.
// - Windows: when the stream is a console whose output code page is not 932,
//   the whole line is converted from code page 932 and written as UTF-16.
// - WebAssembly: the page reads the bytes itself; nothing is converted.

#include <cstdarg>
#include <cstdio>

// vfprintf of `format`, a text of the program's own, to `stream` (standard
// output or standard error).
void writeMessage(std::FILE* stream, const char* format, std::va_list arguments);

// A text of the program's own with nothing to fill in, to `stream`.
void writeMessageText(std::FILE* stream, const char* text);
