#include "d88info/imagefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <optional>

#include "d88info/asciitext.h"
#include "d88info/inspection.h"
#include "files/fileidentity.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace d88info {

namespace {

// A pipe's bytes are taken a megabyte at a time, and the buffer grows by
// doubling; a regular file is read in one request of its size.
constexpr std::size_t ChunkSize = 1 << 20;
// The most one read request asks for: Windows' _read counts in an int.
constexpr std::size_t MaxRequest = 1 << 30;

std::string cannotRead(int reason) {
    return std::string("cannot read: ") + std::strerror(reason);
}

std::string tooLarge() {
    return concat("cannot read: larger than ", MaxImageSize, " bytes, all the reader addresses");
}

// What a file is, as far as reading it whole goes.
enum class Kind {
    Regular,    // its size is known before it is read
    Stream,     // a pipe, a FIFO or a socket: read to its end
    Directory,  // not readable as bytes
    Device,     // no image: a terminal waits for input, /dev/zero never ends
};

#ifdef _WIN32

// The path as UTF-16, for the wide calls that take any name Windows can hold.
std::wstring widened(const std::string& path) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                        length);
    return wide;
}

int openForReading(const std::string& path) {
    return _wopen(widened(path).c_str(), _O_RDONLY | _O_BINARY);
}

// The device namespace, where Windows puts the devices' names.
constexpr wchar_t DevicePrefix[] = L"\\\\.\\";

// Windows takes AUX, CON, NUL, COM1, LPT1 and the like, in any folder and
// with any extension, for a device; the full path it makes of such a name is
// one in the device namespace. (A path given there, such as a named pipe's,
// is the user's own choice and is judged by its handle.) A device is refused
// before it is opened: opening CON waits for the keyboard, a serial line for
// its carrier.
bool namesADevice(const std::string& path) {
    const std::wstring wide = widened(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return false;
    }
    std::wstring full(length, L'\0');
    if (GetFullPathNameW(wide.c_str(), length, full.data(), nullptr) == 0) {
        return false;
    }
    const std::size_t prefix = std::wcslen(DevicePrefix);
    return full.compare(0, prefix, DevicePrefix) == 0 && wide.compare(0, prefix, DevicePrefix) != 0;
}

Kind kindOf(int descriptor) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
        return Kind::Regular;
    case FILE_TYPE_PIPE:
        return Kind::Stream;
    default:
        return Kind::Device;
    }
}

std::optional<std::uint64_t> regularSize(int descriptor) {
    struct _stat64 status {};
    if (_fstat64(descriptor, &status) != 0 || status.st_size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

long readSome(int descriptor, std::uint8_t* into, std::size_t count) {
    return _read(descriptor, into, static_cast<unsigned>(count));
}

void closeDescriptor(int descriptor) {
    _close(descriptor);
}

int standardOutput() {
    return _fileno(stdout);
}

#else

int openForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

Kind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return Kind::Regular;
    }
    if (S_ISDIR(mode)) {
        return Kind::Directory;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return Kind::Device;
    }
    return Kind::Stream;
}

// A device is refused before it is opened: opening a serial line can wait
// for its carrier, and opening a tape can rewind it.
bool namesADevice(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && kindOfMode(status.st_mode) == Kind::Device;
}

Kind kindOf(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 ? kindOfMode(status.st_mode) : Kind::Stream;
}

std::optional<std::uint64_t> regularSize(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

long readSome(int descriptor, std::uint8_t* into, std::size_t count) {
    return static_cast<long>(::read(descriptor, into, count));
}

void closeDescriptor(int descriptor) {
    ::close(descriptor);
}

int standardOutput() {
    return STDOUT_FILENO;
}

#endif

// The descriptor of the open file, closed at the end of its scope.
class OpenFile {
public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile() {
        if (descriptor_ >= 0) {
            closeDescriptor(descriptor_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

}  // namespace

namespace {

const char* const DeviceRefused = "not read: a device, not an image file";

// Reads the open file to its end into `bytes`, which holds `capacity` bytes
// at first and grows by doubling. Fails on a read error, past MaxImageSize,
// and when the memory runs out.
bool readToEnd(int descriptor, std::size_t capacity, std::unique_ptr<std::uint8_t[]>& bytes,
               std::size_t& filled, std::string& error) {
    bytes.reset(new (std::nothrow) std::uint8_t[capacity]);
    filled = 0;
    for (;;) {
        if (bytes == nullptr) {
            error = cannotRead(ENOMEM);
            return false;
        }
        const long got =
            readSome(descriptor, bytes.get() + filled, std::min(capacity - filled, MaxRequest));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = cannotRead(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        filled += static_cast<std::size_t>(got);
        if (filled > MaxImageSize) {
            error = tooLarge();
            return false;
        }
        if (filled == capacity) {
            // capacity <= MaxImageSize here, so the doubling cannot overflow.
            const std::size_t larger = std::min(std::max(capacity * 2, ChunkSize), MaxImageSize + 1);
            std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[larger]);
            if (grown != nullptr) {
                std::memcpy(grown.get(), bytes.get(), filled);
                capacity = larger;
            }
            bytes = std::move(grown);
        }
    }
}

}  // namespace

bool ImageFile::load(const std::string& path, std::string& error) {
    if (namesADevice(path)) {
        error = DeviceRefused;
        return false;
    }
    const OpenFile file(openForReading(path));
    if (file.descriptor() < 0) {
        error = cannotRead(errno);
        return false;
    }
    const Kind kind = kindOf(file.descriptor());
    if (kind == Kind::Directory) {
        error = cannotRead(EISDIR);
        return false;
    }
    if (kind == Kind::Device) {
        error = DeviceRefused;
        return false;
    }
    // `d88info img.d88 >> img.d88` would report into the image it reads, and
    // read its own report back on the next run as a disk. (With standard
    // output closed, the file takes its descriptor: that is no standard
    // output.)
    // Both are looked at now, as the test of the same file asks.
    const FileIdentity identity = identifyDescriptor(file.descriptor());
    const FileIdentity output = file.descriptor() != standardOutput()
                                    ? identifyStandardStream(standardOutput())
                                    : FileIdentity{};
    if (isSameFile(identity, output)) {
        error = "not read: it is the file that standard output writes to";
        return false;
    }

    std::size_t expected = 0;
    if (kind == Kind::Regular) {
        const std::optional<std::uint64_t> size = regularSize(file.descriptor());
        if (!size.has_value()) {
            error = cannotRead(errno);
            return false;
        }
        if (*size > MaxImageSize) {
            error = tooLarge();
            return false;
        }
        expected = static_cast<std::size_t>(*size);
    }
    // A regular file is read into a buffer one byte larger than the file,
    // so that its end is seen by a read that returns nothing. A stream
    // without end, or a large file in a small address space (32-bit Windows,
    // the browser), runs out of memory first: that file cannot be read, and
    // the next one is still reported.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t filled = 0;
    if (!readToEnd(file.descriptor(), kind == Kind::Regular ? expected + 1 : ChunkSize, bytes,
                   filled, error)) {
        return false;
    }
    // A file that another program cut short while this one read it (an
    // emulator writing its disk anew) is no image of any moment: its first
    // bytes are the old file's and its end is missing.
    if (kind == Kind::Regular) {
        const std::uint64_t atEnd =
            std::min<std::uint64_t>(filled, regularSize(file.descriptor()).value_or(filled));
        if (atEnd < expected) {
            error = concat("cannot read: the file changed while being read: ", expected,
                           " bytes at the start, ", atEnd, " at the end");
            return false;
        }
    }
    bytes_ = std::move(bytes);
    size_ = filled;
    return true;
}

}  // namespace d88info
