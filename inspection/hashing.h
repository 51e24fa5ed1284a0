#pragma once
// The hashes the catalogues of verified dumps list of a file (CRC-32, MD5,
// SHA-1, filehashes.h), computed in one pass over its bytes through
// libgcrypt. Only built where libgcrypt is (TOLVCUT_HAVE_GCRYPT).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "inspection/filehashes.h"
#include "inspection/hexdigest.h"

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

}  // namespace d88info
