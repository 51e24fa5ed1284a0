#pragma once
// Hashes in lower-case hexadecimal, the catalogues' own form: a CRC-32 as
// "cbf43926", a digest byte by byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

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

}  // namespace d88info
