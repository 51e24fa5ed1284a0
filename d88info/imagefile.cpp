#include "d88info/imagefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "d88info/inspection.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define D88INFO_MAPS_FILES 1
#endif

namespace d88info {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr std::size_t ChunkSize = 1 << 20;

std::string tooLarge() {
    return "larger than " + std::to_string(MaxImageSize) + " bytes, all the reader addresses";
}

}  // namespace

ImageFile::~ImageFile() {
#ifdef D88INFO_MAPS_FILES
    if (mapping_ != nullptr) {
        munmap(mapping_, size_);
    }
#endif
}

// A regular file is mapped where the system can: the pages of the file cache
// become the image, with nothing copied and no memory to clear. (A file that
// another program shortens while it is mapped would end the inspection with
// a bus error; images are not rewritten in place like that.) Anything else,
// a pipe for one, is read.
bool ImageFile::load(const std::string& path, std::string& error) {
#ifdef D88INFO_MAPS_FILES
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    const bool statted = ::fstat(descriptor, &status) == 0;
    if (statted && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        error = std::strerror(EISDIR);
        return false;
    }
    if (statted && S_ISREG(status.st_mode) && status.st_size > 0) {
        if (static_cast<std::uint64_t>(status.st_size) > MaxImageSize) {
            ::close(descriptor);
            error = tooLarge();
            return false;
        }
        const bool mapped = map(descriptor, static_cast<std::size_t>(status.st_size));
        ::close(descriptor);
        if (mapped) {
            return true;
        }
    } else {
        ::close(descriptor);
    }
#endif
    return readAll(path, error);
}

bool ImageFile::map(int descriptor, std::size_t size) {
#ifdef D88INFO_MAPS_FILES
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (mapping == MAP_FAILED) {
        return false;
    }
    mapping_ = mapping;
    data_ = static_cast<const std::uint8_t*>(mapping);
    size_ = size;
    return true;
#else
    (void)descriptor;
    (void)size;
    return false;
#endif
}

// Reads the file in chunks to its end; one byte past MaxImageSize is enough
// to refuse it.
bool ImageFile::readAll(const std::string& path, std::string& error) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bytes_.clear();
    // A stream without end (a device such as /dev/zero) or a large file in a
    // small address space (32-bit Windows, the browser) can run out of
    // memory before MaxImageSize: that file cannot be read, and the next
    // one is still reported.
    try {
        for (;;) {
            const std::size_t filled = bytes_.size();
            const std::size_t chunk = std::min(ChunkSize, MaxImageSize + 1 - filled);
            bytes_.resize(filled + chunk);
            const std::size_t got = std::fread(bytes_.data() + filled, 1, chunk, file.get());
            bytes_.resize(filled + got);
            if (got < chunk || bytes_.size() > MaxImageSize) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        std::vector<std::uint8_t>().swap(bytes_);
        error = std::strerror(ENOMEM);
        return false;
    }
    if (std::ferror(file.get()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (bytes_.size() > MaxImageSize) {
        error = tooLarge();
        return false;
    }
    data_ = bytes_.data();
    size_ = bytes_.size();
    return true;
}

}  // namespace d88info
