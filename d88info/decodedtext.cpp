/*
 * Puts readable characters beside the escaped form of Shift_JIS bytes, for a person at a terminal.
 * withDecodedBeside finds the quoted escapes in a text, and decodedBeside turns the bytes into
 * wide characters and those into the locale's encoding. That locale is process-wide state set by
 * terminalShowsUtf8, which therefore has to run first. On Windows and Emscripten the decoding
 * yields nothing, so texts pass through unchanged.
 */
#include "d88info/decodedtext.h"

#include "inspection/asciitext.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>
#endif

namespace d88info {

#if defined(_WIN32) || defined(__EMSCRIPTEN__)

bool terminalShowsUtf8() {
    return false;
}

std::string decodedBeside(const std::uint8_t*, std::size_t) {
    return "";
}

#else

bool terminalShowsUtf8() {
    // Tested first, so that output to a pipe or file leaves the process's locale alone.
    if (isatty(STDOUT_FILENO) != 1) {
        return false;
    }
    // Only LC_CTYPE is taken over; number formatting and sorting keep their locale.
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

namespace {

// The Shift_JIS `bytes` as wide characters; a byte that starts no character
// of code page 932 is passed over.
std::wstring decodeShiftJis(const std::uint8_t* bytes, std::size_t count) {
    std::wstring decoded;
    const iconv_t converter = iconv_open("WCHAR_T", "CP932");
    // Without a converter the result is empty, and the report simply shows the escapes alone.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return decoded;
    }
    std::string input(reinterpret_cast<const char*>(bytes), count);
    char* in = input.data();
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        wchar_t character = 0;
        char* out = reinterpret_cast<char*>(&character);
        std::size_t outLeft = sizeof character;
        // One character at a time: the output has room for one alone.
        const char* before = in;
        // The return value is not used: iconv reports an error whenever input remains after the
        // one character that fits, which is the normal case here. The room left in the output
        // tells whether a character came out.
        iconv(converter, &in, &inLeft, &out, &outLeft);
        if (outLeft == 0) {
            decoded += character;
        } else if (in == before) {
            // Stepping over one byte keeps the loop from standing still on input that iconv
            // refuses.
            ++in;  // no character starts here
            --inLeft;
        }
    }
    iconv_close(converter);
    return decoded;
}

}  // namespace

std::string decodedBeside(const std::uint8_t* bytes, std::size_t count) {
    if (escapeBytes(bytes, count) == std::string(reinterpret_cast<const char*>(bytes), count)) {
        return "";
    }
    std::string printable;
    std::mbstate_t state{};
    char encoded[MB_LEN_MAX];
    for (const wchar_t character : decodeShiftJis(bytes, count)) {
        if (std::iswprint(static_cast<std::wint_t>(character)) != 0) {
            const std::size_t length = std::wcrtomb(encoded, character, &state);
            // A character the locale cannot encode is left out.
            if (length != static_cast<std::size_t>(-1)) {
                printable.append(encoded, length);
            }
        }
    }
    return printable.empty() ? "" : " (" + printable + ")";
}

#endif

std::string withDecodedBeside(const std::string& text, const std::string& bytes) {
    const std::string quoted = "\"" + escapeBytes(bytes) + "\"";
    const std::size_t at = text.find(quoted);
    if (at == std::string::npos) {
        return text;
    }
    const std::string beside =
        decodedBeside(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The insertion point is just past the closing quote; an empty decoding leaves the text as it
    // was.
    return std::string(text).insert(at + quoted.size(), beside);
}

}  // namespace d88info
