#pragma once
// Bytes from an image (or a path) as ASCII text, so the output reads the same
// on every terminal: printable ASCII stays, every other byte becomes \xNN.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace d88info {

// Printable ASCII (0x20..0x7E) as it is, except the backslash and the double
// quote, which are escaped like every other byte, so that the text can be
// quoted and read back without doubt.
std::string escapeBytes(const std::uint8_t* bytes, std::size_t count);
std::string escapeBytes(const std::string& bytes);

// A path as a text message or a text report shows it: escaped as
// escapeBytes escapes it, but on Windows each backslash stays as the user
// typed it (M:\a.d88), as there it separates the folders. JSON documents
// keep every escape.
std::string pathForText(const std::string& path);

// Two upper-case hex digits a byte, no separator.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count);

// "0xNN" for a byte value.
std::string hexByte(int byte);

// "0xNNNN" for a 16-bit value.
std::string hexWord(int word);

// The parts one after another, numbers in decimal: for messages.
inline void appendPart(std::string& text, const std::string& part) {
    text += part;
}
inline void appendPart(std::string& text, const char* part) {
    text += part;
}
template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
void appendPart(std::string& text, Number number) {
    text += std::to_string(number);
}
template <typename... Parts>
std::string concat(const Parts&... parts) {
    std::string text;
    (appendPart(text, parts), ...);
    return text;
}

// A count and its noun, which follows it: "1 byte", "2 bytes".
template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
std::string counted(Number count, const char* one, const char* many) {
    return concat(count, " ", count == 1 ? one : many);
}

}  // namespace d88info
