#pragma once

#include <array>
#include <cstdint>

namespace d88info {

// What the catalogues of verified dumps list of a file: its size and its
// CRC-32, MD5 and SHA-1. A catalogue entry may lack MD5 (the software lists
// carry size, CRC-32 and SHA-1 alone); the file's side always has all three.
struct FileHashes {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::array<std::uint8_t, 16> md5{};
    std::array<std::uint8_t, 20> sha1{};
};

}  // namespace d88info
