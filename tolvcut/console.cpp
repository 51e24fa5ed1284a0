#include "tolvcut/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "tolvcut/terminaltext.h"

namespace {

int firstOutputError = 0;

// Standard output is buffered: a write fails when the buffer is flushed,
// inside whichever call that was, and errno then still tells why.
void noteOutputError() {
    if (std::ferror(stdout) != 0 && firstOutputError == 0) {
        firstOutputError = errno != 0 ? errno : EIO;
    }
}

}  // namespace

void announce(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    errno = 0;
    writeMessage(stdout, format, arguments);
    va_end(arguments);
    noteOutputError();
}

void report(const char* format, ...) {
    errno = 0;
    std::fflush(stdout);
    noteOutputError();
    std::va_list arguments;
    va_start(arguments, format);
    writeMessage(stderr, format, arguments);
    va_end(arguments);
}

void announceText(const char* text) {
    errno = 0;
    writeMessageText(stdout, text);
    noteOutputError();
}

void reportText(const char* text) {
    errno = 0;
    std::fflush(stdout);
    noteOutputError();
    writeMessageText(stderr, text);
}

int finishStandardOutput() {
    errno = 0;
    std::fflush(stdout);
    noteOutputError();
    return firstOutputError;
}
