#pragma once
// Hashes in lower-case hexadecimal, the catalogues' own form: a CRC-32 as
// "cbf43926", a digest byte by byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace d88info {

inline constexpr char HexDigits[] = "0123456789abcdef";

inline std::string hexOf(std::uint32_t crc32) {
    std::string text(8, '0');
    for (std::size_t i = 0; i < 8; ++i) {
        text[7 - i] = HexDigits[(crc32 >> (4 * i)) & 0xF];
    }
    return text;
}

template <std::size_t Size>
std::string hexOf(const std::array<std::uint8_t, Size>& digest) {
    std::string text;
    text.reserve(2 * Size);
    for (const std::uint8_t byte : digest) {
        text += HexDigits[byte >> 4];
        text += HexDigits[byte & 0xF];
    }
    return text;
}

// The value of one hex digit (either case), or -1.
constexpr int hexDigitValue(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// The digest of `Size` bytes that `digits` give, two hex digits a byte
// (either case), most significant first: false where they are not that.
template <std::size_t Size>
bool parseHexOf(std::string_view digits, std::array<std::uint8_t, Size>& digest) {
    if (digits.size() != 2 * Size) {
        return false;
    }
    for (std::size_t i = 0; i < Size; ++i) {
        const int high = hexDigitValue(digits[2 * i]);
        const int low = hexDigitValue(digits[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// The CRC-32 that eight hex digits give, as hexOf writes it (most
// significant first): false where they are not that.
inline bool parseCrc32Hex(std::string_view digits, std::uint32_t& crc32) {
    std::array<std::uint8_t, 4> bytes{};
    if (!parseHexOf(digits, bytes)) {
        return false;
    }
    crc32 = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
            std::uint32_t{bytes[2]} << 8 | bytes[3];
    return true;
}

}  // namespace d88info
