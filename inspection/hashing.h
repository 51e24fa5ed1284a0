#pragma once
// The hashes the catalogues of verified dumps list of a file (CRC-32, MD5,
// SHA-1, filehashes.h), computed in one pass over its bytes through
// libgcrypt. Only built where libgcrypt is (TOLVCUT_HAVE_GCRYPT).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "inspection/filehashes.h"

namespace d88info {

// The three hashes of a stream of bytes, fed a piece at a time.
class Hasher {
public:
    Hasher();
    ~Hasher();
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void add(const std::uint8_t* bytes, std::size_t count);

    // The hashes of every byte added so far; the hasher is done with.
    FileHashes finish();

private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint64_t size_ = 0;
};

// The hashes of the `count` bytes at `bytes`.
FileHashes hashBytes(const std::uint8_t* bytes, std::size_t count);

// Lower-case hexadecimal, the catalogues' own form: "cbf43926".
std::string hexOf(std::uint32_t crc32);
template <std::size_t Size>
std::string hexOf(const std::array<std::uint8_t, Size>& digest) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * Size);
    for (const std::uint8_t byte : digest) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
    }
    return text;
}

}  // namespace d88info
