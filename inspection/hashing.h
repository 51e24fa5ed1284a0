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
// Which of the three a hasher computes: all of them, or one part of them,
// so that the parts of one stream can be hashed side by side.
enum class HashParts { All, Sha1, Md5AndCrc32 };

class Hasher {
public:
    explicit Hasher(HashParts parts = HashParts::All);
    ~Hasher();
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void add(const std::uint8_t* bytes, std::size_t count);

    // The hashes of every byte added so far (those of its parts; the others
    // zero); the hasher is done with.
    FileHashes finish();

private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint64_t size_ = 0;
    HashParts parts_;
};

// The hashes of one stream from its two parts' hashers.
FileHashes joinParts(const FileHashes& sha1, const FileHashes& md5AndCrc32);

// The hashes of the `count` bytes at `bytes`.
FileHashes hashBytes(const std::uint8_t* bytes, std::size_t count);

}  // namespace d88info
