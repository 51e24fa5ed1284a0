#include "inspection/imagefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <utility>

#include "files/devicename.h"
#include "files/fileidentity.h"
#include "inspection/asciitext.h"
#include "inspection/inspection.h"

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

// A stream is copied a piece of this size at a time.
constexpr std::size_t CopyPieceSize = std::size_t{256} << 10;
// The most one read or write request asks for: Windows' _read counts in an int.
constexpr std::size_t MaxRequest = std::size_t{1} << 30;

std::string cannotRead(int reason) {
    return std::string("cannot read: ") + std::strerror(reason);
}

std::string tooLarge() {
    return concat("cannot read: larger than ", MaxImageSize, " bytes, all the reader addresses");
}

// What a file is, as far as reading it goes.
enum class Kind {
    Regular,    // its size is known before it is read, and it is read at positions
    Stream,     // a pipe, a FIFO or a socket: copied as it is read, to its end
    Directory,  // not readable as bytes
    Device,     // no image: a terminal waits for input, /dev/zero never ends
};

#ifdef _WIN32

// The path as UTF-16, for the wide calls that take any name Windows can hold.
std::wstring widened(const std::string& path) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                        length);
    return wide;
}

int openForReading(const std::string& path) {
    return _wopen(widened(path).c_str(), _O_RDONLY | _O_BINARY);
}

// A device is refused before it is opened: opening CON waits for the
// keyboard, a serial line for its carrier.
bool namesADevice(const std::string& path) {
    return namesAWindowsDevice(path.c_str());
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
    return _read(descriptor, into, static_cast<unsigned>(std::min(count, MaxRequest)));
}

long writeSome(int descriptor, const std::uint8_t* bytes, std::size_t count) {
    return _write(descriptor, bytes, static_cast<unsigned>(std::min(count, MaxRequest)));
}

// Windows has no pread: a seek, then a read. The program reads its image
// from one place at a time, so nothing else moves the position between.
long readSomeAt(int descriptor, std::uint8_t* into, std::size_t count, std::int64_t position) {
    if (_lseeki64(descriptor, position, SEEK_SET) < 0) {
        return -1;
    }
    return readSome(descriptor, into, count);
}

void closeDescriptor(int descriptor) {
    _close(descriptor);
}

int standardOutput() {
    return _fileno(stdout);
}

// A file in the folder for temporary files that Windows deletes once it is
// closed, or -1.
int unnamedTemporaryFile() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"d88", 0, name) == 0) {
        return -1;
    }
    const HANDLE handle =
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return -1;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
    }
    return descriptor;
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
    return static_cast<long>(::read(descriptor, into, std::min(count, MaxRequest)));
}

long writeSome(int descriptor, const std::uint8_t* bytes, std::size_t count) {
    return static_cast<long>(::write(descriptor, bytes, std::min(count, MaxRequest)));
}

long readSomeAt(int descriptor, std::uint8_t* into, std::size_t count, std::int64_t position) {
    return static_cast<long>(
        ::pread(descriptor, into, std::min(count, MaxRequest), static_cast<off_t>(position)));
}

void closeDescriptor(int descriptor) {
    ::close(descriptor);
}

int standardOutput() {
    return STDOUT_FILENO;
}

// A file without a name in the folder for temporary files (TMPDIR, else
// /tmp), gone when it is closed, or -1 where the system or the file system
// makes none.
int unnamedTemporaryFile() {
#ifdef O_TMPFILE
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') {
        folder = "/tmp";
    }
    return ::open(folder, O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
#else
    return -1;
#endif
}

#endif

// The descriptor of the open file, closed at the end of its scope unless
// it is taken.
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
    int take() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

// "not read: a device, not " and what the file was to be.
std::string deviceRefused(const char* readAs) {
    return std::string("not read: a device, not ") + readAs;
}

// Writes the `count` bytes at `bytes` to `descriptor` whole; false on an
// error, which errno tells.
bool writeAll(int descriptor, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const long written = writeSome(descriptor, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

ImageFile::~ImageFile() {
    if (copy_ != nullptr) {
        std::fclose(copy_);  // and with it the descriptor
    } else if (descriptor_ >= 0) {
        closeDescriptor(descriptor_);
    }
}

void ImageFile::fail(std::string why) {
    if (failure_.empty()) {
        failure_ = std::move(why);
    }
}

bool ImageFile::open(const std::string& path, std::string& error, const char* readAs) {
    if (namesADevice(path)) {
        error = deviceRefused(readAs);
        return false;
    }
    OpenFile file(openForReading(path));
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
        error = deviceRefused(readAs);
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
    if (kind == Kind::Regular) {
        const std::optional<std::uint64_t> size = regularSize(file.descriptor());
        if (!size.has_value()) {
            error = cannotRead(errno);
            return false;
        }
        // Past what the reader addresses the file is still the file: the
        // inspection reads what the reader reaches and says the rest lies
        // beyond. (No file system holds 2^63 bytes.)
        size_ = static_cast<std::int64_t>(
            std::min<std::uint64_t>(*size, static_cast<std::uint64_t>(INT64_MAX)));
        descriptor_ = file.take();
        return true;
    }

    // A stream, copied to a file of no name as it is read. A stream without
    // end would fill the file system: past what the reader addresses it is
    // refused, as are its bytes, which no position could reach anyway.
    int copy = unnamedTemporaryFile();
    if (copy < 0) {
        copy_ = std::tmpfile();
        if (copy_ == nullptr) {
            error = concat("cannot read: cannot keep a copy of the stream: ", std::strerror(errno));
            return false;
        }
        copy = fileno(copy_);
    }
    descriptor_ = copy;
    const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[CopyPieceSize]);
    std::uint64_t copied = 0;
    for (;;) {
        const long got = readSome(file.descriptor(), piece.get(), CopyPieceSize);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = cannotRead(errno);
            return false;
        }
        if (got == 0) {
            break;
        }
        copied += static_cast<std::uint64_t>(got);
        if (copied > MaxImageSize) {
            error = tooLarge();
            return false;
        }
        if (!writeAll(copy, piece.get(), static_cast<std::size_t>(got))) {
            error = concat("cannot read: cannot keep a copy of the stream: ", std::strerror(errno));
            return false;
        }
    }
    size_ = static_cast<std::int64_t>(copied);
    return true;
}

bool ImageFile::read(std::int64_t position, std::uint8_t* into, std::size_t count) {
    if (!failure_.empty()) {
        return false;
    }
    std::size_t got = 0;
    while (got < count) {
        const std::int64_t at = position + static_cast<std::int64_t>(got);
        const long n = readSomeAt(descriptor_, into + got, count - got, at);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail(cannotRead(errno));
            return false;
        }
        // The file ends before the size it had when it was opened: another
        // program cut it short meanwhile (an emulator writing its disk
        // anew). What was read is no image of any moment: its first bytes
        // are the old file's and its end is missing.
        const std::int64_t now = static_cast<std::int64_t>(std::min<std::uint64_t>(
            regularSize(descriptor_).value_or(0), static_cast<std::uint64_t>(at)));
        fail(concat("cannot read: the file changed while being read: ", size_,
                    " bytes at the start, ", now, " at the end"));
        return false;
    }
    return true;
}

}  // namespace d88info
