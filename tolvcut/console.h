#pragma once
// The program's two text streams: standard output carries the announcements,
// standard error the problems. Everything goes through here, so that
// standard output is flushed before a word is said on standard error (with
// 2>&1 a warning then follows the line it belongs to), and so that a failed
// write of standard output is not lost: it is remembered and told at the end.
// A terminal gets the texts in its own character set (terminaltext.h); a
// text of the program's own must therefore be the format, or go through
// announceText or reportText, never fill a "%s".

#if defined(__GNUC__)
#define TOLVCUT_PRINTF(formatIndex) __attribute__((format(printf, formatIndex, formatIndex + 1)))
#else
#define TOLVCUT_PRINTF(formatIndex)
#endif

// printf to standard output.
void announce(const char* format, ...) TOLVCUT_PRINTF(1);

// printf to standard error, after standard output has been flushed.
void report(const char* format, ...) TOLVCUT_PRINTF(1);

// A text with nothing to fill in, to standard output, or to standard error
// after standard output has been flushed.
void announceText(const char* text);
void reportText(const char* text);

// Flushes standard output. Returns 0 when all of it went out, else the errno
// of the first write that failed (EPIPE, ENOSPC, EBADF, ...).
int finishStandardOutput();
