#pragma once
// Names and labels of the series' disks are Shift_JIS (code page 932). The
// report shows their bytes escaped, so that it reads the same everywhere; a
// person at a terminal that shows UTF-8 also gets them decoded beside the
// escapes: name "\x83g\x83\x8B\x83\x94\x83@" (トルヴァ).

#include <cstddef>
#include <cstdint>
#include <string>

namespace d88info {

// True when standard output is a terminal whose locale (LC_CTYPE, taken from
// the environment here) is UTF-8. Never on Windows, nor in the page, which
// reads the report as a program does.
bool terminalShowsUtf8();

// " (トルヴァ)": the printable characters of the Shift_JIS `bytes`, as UTF-8
// in parentheses, to follow their escaped form; characters that are not
// printable, and bytes that decode to none, are left out. "" when no byte
// needed an escape, or nothing printable is left. Needs the UTF-8 locale
// that terminalShowsUtf8 sets.
std::string decodedBeside(const std::uint8_t* bytes, std::size_t count);

// `text` with decodedBeside(bytes) put after the first quoted escaped form of
// `bytes` in it ("\"" + escapeBytes(bytes) + "\"").
std::string withDecodedBeside(const std::string& text, const std::string& bytes);

}  // namespace d88info
