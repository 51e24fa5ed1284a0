#include "inspection/hashing.h"

#include <gcrypt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace d88info {

namespace {

// The version whose interface this is written to: the first with CRC-32
// among its message digests and gcry_md_enable as used here.
constexpr const char* MinimumVersion = "1.5.0";

// libgcrypt wants its initialisation once, before any other call: its
// version checked, and no secure memory, which only keys would need (and
// which would want privileges to lock it).
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (gcry_check_version(MinimumVersion) == nullptr) {
            std::fprintf(stderr, "libgcrypt %s or later is needed, %s found\n", MinimumVersion,
                         gcry_check_version(nullptr));
            std::abort();
        }
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

template <std::size_t Size>
void copyDigest(gcry_md_hd_t handle, int algorithm, std::array<std::uint8_t, Size>& into) {
    std::memcpy(into.data(), gcry_md_read(handle, algorithm), Size);
}

}  // namespace

struct Hasher::State {
    gcry_md_hd_t handle = nullptr;
};

Hasher::Hasher(HashParts parts) : state_(std::make_unique<State>()), parts_(parts) {
    initialiseOnce();
    // One handle for the algorithms of its parts, so that each piece is
    // passed to it once.
    const bool sha1 = parts != HashParts::Md5AndCrc32;
    const bool md5AndCrc32 = parts != HashParts::Sha1;
    if (gcry_md_open(&state_->handle, sha1 ? GCRY_MD_SHA1 : GCRY_MD_MD5, 0) != 0 ||
        (sha1 && md5AndCrc32 && gcry_md_enable(state_->handle, GCRY_MD_MD5) != 0) ||
        (md5AndCrc32 && gcry_md_enable(state_->handle, GCRY_MD_CRC32) != 0)) {
        std::fprintf(stderr, "libgcrypt cannot hash with SHA-1, MD5 and CRC-32\n");
        std::abort();
    }
}

Hasher::~Hasher() {
    if (state_ && state_->handle != nullptr) {
        gcry_md_close(state_->handle);
    }
}

Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&& other) noexcept {
    if (this != &other) {
        if (state_ && state_->handle != nullptr) {
            gcry_md_close(state_->handle);
        }
        state_ = std::move(other.state_);
        size_ = other.size_;
        parts_ = other.parts_;
    }
    return *this;
}

void Hasher::add(const std::uint8_t* bytes, std::size_t count) {
    gcry_md_write(state_->handle, bytes, count);
    size_ += count;
}

FileHashes Hasher::finish() {
    gcry_md_final(state_->handle);
    FileHashes hashes;
    hashes.size = size_;
    if (parts_ != HashParts::Sha1) {
        // libgcrypt gives the CRC as the catalogues write it, most
        // significant byte first.
        std::array<std::uint8_t, 4> crc{};
        copyDigest(state_->handle, GCRY_MD_CRC32, crc);
        hashes.crc32 = static_cast<std::uint32_t>(crc[0]) << 24 |
                       static_cast<std::uint32_t>(crc[1]) << 16 |
                       static_cast<std::uint32_t>(crc[2]) << 8 | crc[3];
        copyDigest(state_->handle, GCRY_MD_MD5, hashes.md5);
    }
    if (parts_ != HashParts::Md5AndCrc32) {
        copyDigest(state_->handle, GCRY_MD_SHA1, hashes.sha1);
    }
    return hashes;
}

FileHashes joinParts(const FileHashes& sha1, const FileHashes& md5AndCrc32) {
    FileHashes hashes = md5AndCrc32;
    hashes.sha1 = sha1.sha1;
    return hashes;
}

FileHashes hashBytes(const std::uint8_t* bytes, std::size_t count) {
    Hasher hasher;
    hasher.add(bytes, count);
    return hasher.finish();
}

}  // namespace d88info
