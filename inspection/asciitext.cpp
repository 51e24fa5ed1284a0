/*
 * Builds ASCII text from raw bytes, one byte at a time. The hex forms and the escapes share one
 * digit routine, and paths go through the same escaping, on Windows piece by piece between
 * backslashes.
 */
#include "inspection/asciitext.h"

namespace d88info {

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// High half first: 0xA5 gives 'A' (0xA5 >> 4 is 10), then '5'.
void appendHex(std::string& text, std::uint8_t byte) {
    text += HexDigits[byte >> 4];
    text += HexDigits[byte & 0xF];
}

}  // namespace

std::string escapeBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    // A lower bound only: an escaped byte takes four characters, and the string then grows.
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte >= 0x20 && byte <= 0x7E && byte != '\\' && byte != '"') {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            appendHex(text, byte);
        }
    }
    return text;
}

std::string escapeBytes(const std::string& bytes) {
    return escapeBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string pathForText(const std::string& path) {
#ifdef _WIN32
    std::string text;
    std::size_t start = 0;
    // "M:\a.d88" is escaped as "M:" and "a.d88", the backslash put back between them; after a
    // final backslash the last piece is empty.
    for (std::size_t separator = path.find('\\'); separator != std::string::npos;
         separator = path.find('\\', start)) {
        text += escapeBytes(path.substr(start, separator - start));
        text += '\\';
        start = separator + 1;
    }
    return text + escapeBytes(path.substr(start));
#else
    return escapeBytes(path);
#endif
}

std::string hexBytes(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        appendHex(text, bytes[i]);
    }
    return text;
}

std::string hexByte(int byte) {
    std::string text = "0x";
    // The cast keeps the low eight bits, so 0x1FF would show as 0xFF.
    appendHex(text, static_cast<std::uint8_t>(byte));
    return text;
}

std::string hexWord(int word) {
    std::string text = "0x";
    appendHex(text, static_cast<std::uint8_t>(word >> 8));
    appendHex(text, static_cast<std::uint8_t>(word));
    return text;
}

}  // namespace d88info
