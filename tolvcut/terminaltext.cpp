#include "tolvcut/terminaltext.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#endif

// No dynamic allocation and nothing of the C++ runtime library here: the
// program needs no more than the C library (see CMakeLists.txt).

#if !defined(__EMSCRIPTEN__)
namespace {

// The longest text the program writes, converted, with room to spare (a
// Windows line holds a path as well). A longer one goes out unconverted.
constexpr std::size_t MessageCapacity = 2048;

}  // namespace
#endif

#if defined(_WIN32)

namespace {

constexpr UINT ShiftJisCodePage = 932;

struct StreamChoice {
    bool decided = false;
    HANDLE console = nullptr;  // the console to convert for, or null: bytes as they are
};

StreamChoice outputChoice;
StreamChoice errorChoice;

// The console `stream` writes to, when it shows another code page than 932.
// A redirected handle is no console: GetConsoleMode fails on it.
HANDLE consoleToConvert(std::FILE* stream) {
    StreamChoice& choice = stream == stdout ? outputChoice : errorChoice;
    if (!choice.decided) {
        choice.decided = true;
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
        DWORD mode = 0;
        if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0 &&
            GetConsoleOutputCP() != ShiftJisCodePage) {
            choice.console = handle;
        }
    }
    return choice.console;
}

// Writes the code page 932 `bytes` to `console` as UTF-16, each newline as
// the CR LF a text stream sends. False when nothing could be written, so
// that the caller writes the bytes as ever.
bool writeToConsole(std::FILE* stream, HANDLE console, const char* bytes, std::size_t length) {
    wchar_t wide[MessageCapacity];
    if (length == 0 || length > MessageCapacity) {
        return length == 0;
    }
    const int count = MultiByteToWideChar(ShiftJisCodePage, 0, bytes, static_cast<int>(length),
                                          wide, static_cast<int>(MessageCapacity));
    if (count <= 0) {
        return false;
    }
    wchar_t lines[2 * MessageCapacity];
    DWORD lineLength = 0;
    for (int i = 0; i < count; ++i) {
        if (wide[i] == L'\n') {
            lines[lineLength++] = L'\r';
        }
        lines[lineLength++] = wide[i];
    }
    // What the stream still holds goes out first.
    std::fflush(stream);
    DWORD written = 0;
    return WriteConsoleW(console, lines, lineLength, &written, nullptr) != 0;
}

}  // namespace

void writeMessage(std::FILE* stream, const char* format, std::va_list arguments) {
    if (const HANDLE console = consoleToConvert(stream)) {
        char line[MessageCapacity];
        std::va_list again;
        va_copy(again, arguments);
        const int length = std::vsnprintf(line, sizeof line, format, again);
        va_end(again);
        if (length >= 0 && static_cast<std::size_t>(length) < sizeof line &&
            writeToConsole(stream, console, line, static_cast<std::size_t>(length))) {
            return;
        }
    }
    std::vfprintf(stream, format, arguments);
}

void writeMessageText(std::FILE* stream, const char* text) {
    if (const HANDLE console = consoleToConvert(stream)) {
        if (writeToConsole(stream, console, text, std::strlen(text))) {
            return;
        }
    }
    std::fputs(text, stream);
}

#elif defined(__EMSCRIPTEN__)

void writeMessage(std::FILE* stream, const char* format, std::va_list arguments) {
    std::vfprintf(stream, format, arguments);
}

void writeMessageText(std::FILE* stream, const char* text) {
    std::fputs(text, stream);
}

#else

namespace {

const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

// The names a locale may give the messages' own character set, compared in
// upper case without '-' and '_' ("Shift_JIS", "SJIS", "CP932", ...).
bool isShiftJis(const char* charset) {
    char name[32];
    std::size_t length = 0;
    for (const char* c = charset; *c != '\0' && length + 1 < sizeof name; ++c) {
        if (*c != '-' && *c != '_') {
            name[length++] = *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
        }
    }
    name[length] = '\0';
    for (const char* shiftJis : {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI"}) {
        if (std::strcmp(name, shiftJis) == 0) {
            return true;
        }
    }
    return false;
}

bool localeDecided = false;
iconv_t localeConverter = NoConverter;

// From code page 932 to the locale's character set; NoConverter when that is
// Shift_JIS already, or iconv knows no way to it. The locale is taken from
// the environment only once a terminal asks for it, so that a run whose
// streams are redirected is the same whatever the locale.
iconv_t converterToLocale() {
    if (!localeDecided) {
        localeDecided = true;
        std::setlocale(LC_CTYPE, "");
        const char* charset = nl_langinfo(CODESET);
        if (charset != nullptr && !isShiftJis(charset)) {
            localeConverter = iconv_open(charset, "CP932");
        }
    }
    return localeConverter;
}

struct StreamChoice {
    bool decided = false;
    bool terminal = false;
};

StreamChoice outputChoice;
StreamChoice errorChoice;

iconv_t converterFor(std::FILE* stream) {
    StreamChoice& choice = stream == stdout ? outputChoice : errorChoice;
    if (!choice.decided) {
        choice.decided = true;
        choice.terminal = isatty(fileno(stream)) == 1;
    }
    return choice.terminal ? converterToLocale() : NoConverter;
}

// Code page 932: a byte 0x81 to 0x9F or 0xE0 to 0xFC leads a character of
// two bytes; every other byte is a character by itself.
std::size_t characterLength(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC) ? 2 : 1;
}

// `text` converted into `converted`, zero-terminated. A character that the
// locale's character set lacks, or a byte that is no character of code page
// 932, goes out as its bytes. False when the result does not fit.
bool convert(iconv_t converter, const char* text, char* converted, std::size_t capacity) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    std::size_t inLeft = std::strlen(text);
    char* out = converted;
    std::size_t outLeft = capacity - 1;
    while (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) {
            return false;
        }
        // EILSEQ or EINVAL: `in` is at the character that did not convert.
        const std::size_t length = std::min(characterLength(*in), inLeft);
        if (length > outLeft) {
            return false;
        }
        std::memcpy(out, in, length);
        in += length;
        inLeft -= length;
        out += length;
        outLeft -= length;
    }
    // A character set with shift states returns to its initial one.
    if (iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    *out = '\0';
    return true;
}

// `text` as the terminal behind `stream` is to get it: into `converted`, or
// `text` itself. errno is left as it was, for the caller's check of the write.
const char* forStream(std::FILE* stream, const char* text, char* converted, std::size_t capacity) {
    const int callerErrno = errno;
    const iconv_t converter = converterFor(stream);
    const bool done = converter != NoConverter && convert(converter, text, converted, capacity);
    errno = callerErrno;
    return done ? converted : text;
}

}  // namespace

// Only the format is converted: the conversions in it (%s, %d) are ASCII,
// which no character of code page 932 holds as its second byte, so they come
// through unchanged and the arguments fill them as they are.
void writeMessage(std::FILE* stream, const char* format, std::va_list arguments) {
    char converted[MessageCapacity];
    std::vfprintf(stream, forStream(stream, format, converted, sizeof converted), arguments);
}

void writeMessageText(std::FILE* stream, const char* text) {
    char converted[MessageCapacity];
    std::fputs(forStream(stream, text, converted, sizeof converted), stream);
}

#endif
