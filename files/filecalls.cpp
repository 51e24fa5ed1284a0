#include "files/filecalls.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>

#include "files/devicename.h"
#include "files/widename.h"
#else
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {

// Asked once: it does not change while the program runs. (A static local
// would need the C++ runtime's guard.)
long knownProcessId = 0;

int errnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

// A file without a name until it is complete: Linux's O_TMPFILE.
#if defined(__linux__) && defined(O_TMPFILE)
constexpr bool UnnamedFiles = true;
#else
constexpr bool UnnamedFiles = false;
#endif

}  // namespace

#ifdef _WIN32

namespace {

// Whether the name that is no file is a link in a loop of links (Wine
// shows a Unix one so too): opening it finds no file to end at.
bool leadsIntoALoop(const char* name) {
    const HANDLE handle =
        CreateFileW(WideName(name).get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    return GetLastError() == ERROR_CANT_RESOLVE_FILENAME;
}

}  // namespace

OutputTarget lookUpOutputTarget(const char* name) {
    OutputTarget target;
    // NUL, CON, CONOUT$ and the like are devices wherever they are named.
    if (namesAWindowsDevice(name)) {
        target.exists = true;
        return target;
    }
    struct _stat64 status;
    // Windows has no symbolic links to speak of: the name is the file.
    if (_wstat64(WideName(name).get(), &status) != 0) {
        target.loop = leadsIntoALoop(name);
        target.exists = target.link = target.loop;
        return target;
    }
    target.exists = true;
    target.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
    target.identity = identifyPath(name);
    target.allocated = static_cast<std::uint64_t>(status.st_size);
    return target;
}

int checkWritable(const char* name) {
    return _waccess(WideName(name).get(), 2) == 0 ? 0 : errnoOr(EACCES);
}

int resolveLink(const char*, char*, std::size_t) {
    return EOPNOTSUPP;
}

int createUnnamedIn(const char*) {
    errno = EOPNOTSUPP;
    return -1;
}

int linkUnnamed(int, const char*) {
    return EOPNOTSUPP;
}

int createExclusively(const char* name) {
    return _wopen(WideName(name).get(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
}

int openInPlace(const char* name, bool create) {
    return _wopen(WideName(name).get(), _O_WRONLY | _O_BINARY | (create ? _O_CREAT : 0),
                  _S_IREAD | _S_IWRITE);
}

int writeAll(int descriptor, const std::uint8_t* bytes, std::size_t size) {
    // One call writes less than 2 GiB: its count is an unsigned int, its result an int.
    constexpr std::size_t MostAtOnce = 0x40000000;
    while (size > 0) {
        errno = 0;
        const int written =
            _write(descriptor, bytes, static_cast<unsigned>(size < MostAtOnce ? size : MostAtOnce));
        if (written <= 0) {
            return errnoOr(EIO);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int writeAllAt(int descriptor, const std::uint8_t* bytes, std::size_t size, std::uint64_t offset) {
    if (_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) {
        return errnoOr(EIO);
    }
    return writeAll(descriptor, bytes, size);
}

// Windows makes no unnamed file, the only one that is copied.
int copyFileContents(int, int) {
    return EOPNOTSUPP;
}

int sizeOfOpenFile(int descriptor, std::uint64_t& size) {
    struct _stat64 status;
    if (_fstat64(descriptor, &status) != 0) {
        return errnoOr(EIO);
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return 0;
}

int setFileSize(int descriptor, std::uint64_t size) {
    return _chsize_s(descriptor, static_cast<__int64>(size));
}

int closeFile(int descriptor) {
    errno = 0;
    return _close(descriptor) == 0 ? 0 : errnoOr(EIO);
}

void keepMode(int, unsigned) {}

// The C library's rename does not replace an existing file on Windows.
int replaceFile(const char* from, const char* to) {
    if (MoveFileExW(WideName(from).get(), WideName(to).get(), MOVEFILE_REPLACE_EXISTING) != 0) {
        return 0;
    }
    switch (GetLastError()) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        default:
            return EIO;
    }
}

int removeFile(const char* name) {
    return _wunlink(WideName(name).get()) == 0 ? 0 : errnoOr(EIO);
}

// Windows sets no limit on a file's size; the free space is the caller's
// share of the volume that holds the file's folder.
int checkRoomInPlace(const char* name, const OutputTarget& target, std::size_t size) {
    char folder[MAX_PATH + 1];
    const char* base = name;
    for (const char* ch = name; *ch != '\0'; ++ch) {
        if (isDirectorySeparator(*ch)) {
            base = ch + 1;
        }
    }
    const std::size_t folderLength = static_cast<std::size_t>(base - name);
    if (folderLength >= sizeof folder) {
        return 0;
    }
    for (std::size_t i = 0; i < folderLength; ++i) {
        folder[i] = name[i];
    }
    folder[folderLength] = '\0';
    ULARGE_INTEGER available;
    // No folder: the volume of the current directory.
    if (GetDiskFreeSpaceExW(folderLength == 0 ? nullptr : WideName(folder).get(), &available,
                            nullptr, nullptr) == 0) {
        return 0;
    }
    const std::uint64_t room = available.QuadPart + target.allocated;
    return size > room ? ENOSPC : 0;
}

long processId() {
    if (knownProcessId == 0) {
        knownProcessId = _getpid();
    }
    return knownProcessId;
}

bool isDirectorySeparator(char ch) {
    return ch == '/' || ch == '\\' || ch == ':';
}

#else

OutputTarget lookUpOutputTarget(const char* name) {
    OutputTarget target;
    struct stat status;
    if (lstat(name, &status) != 0) {
        return target;
    }
    target.exists = true;
    if (S_ISLNK(status.st_mode)) {
        target.link = true;
        if (stat(name, &status) != 0) {
            target.loop = errno == ELOOP;
            return target;  // a link to nothing, written through as a new file there
        }
    }
    target.regular = S_ISREG(status.st_mode);
    target.identity = identifyStatus(status);
    target.mode = static_cast<unsigned>(status.st_mode) & 07777u;
    target.allocated = static_cast<std::uint64_t>(status.st_blocks) * 512u;
    return target;
}

int checkWritable(const char* name) {
    // The effective user is the one that open checks. WebAssembly's system
    // has one user, and takes no flags here.
#ifdef __EMSCRIPTEN__
    constexpr int AsEffectiveUser = 0;
#else
    constexpr int AsEffectiveUser = AT_EACCESS;
#endif
    return faccessat(AT_FDCWD, name, W_OK, AsEffectiveUser) == 0 ? 0 : errnoOr(EACCES);
}

int resolveLink(const char* name, char* path, std::size_t capacity) {
    char resolved[PATH_MAX];
    if (realpath(name, resolved) == nullptr) {
        return errnoOr(ENOENT);
    }
    const int length = std::snprintf(path, capacity, "%s", resolved);
    return length < 0 || static_cast<std::size_t>(length) >= capacity ? ENAMETOOLONG : 0;
}

int createUnnamedIn(const char* folder) {
#if defined(__linux__) && defined(O_TMPFILE)
    // Readable too, so that it can be copied where it cannot be linked in.
    return open(folder, O_TMPFILE | O_RDWR, 0666);
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int linkUnnamed(int descriptor, const char* name) {
#if defined(__linux__) && defined(O_TMPFILE)
    // A link by the descriptor's entry in /proc takes no privilege; the same
    // by the descriptor itself takes CAP_DAC_READ_SEARCH.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", descriptor);
    if (linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT) {
        return errnoOr(EIO);
    }
    if (linkat(descriptor, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) {
        return 0;
    }
    return errno == EEXIST ? EEXIST : EOPNOTSUPP;
#else
    (void)descriptor;
    (void)name;
    return EOPNOTSUPP;
#endif
}

int createExclusively(const char* name) {
    return open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
}

int openInPlace(const char* name, bool create) {
    return create ? open(name, O_WRONLY | O_CREAT, 0666) : open(name, O_WRONLY);
}

int writeAll(int descriptor, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        errno = 0;
        const ssize_t written = write(descriptor, bytes, size);
        if (written <= 0) {
            return errnoOr(EIO);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int writeAllAt(int descriptor, const std::uint8_t* bytes, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        errno = 0;
        const ssize_t written = pwrite(descriptor, bytes, size, static_cast<off_t>(offset));
        if (written <= 0) {
            return errnoOr(EIO);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return 0;
}

int copyFileContents(int from, int to) {
    constexpr std::size_t Piece = 65536;
    static std::uint8_t piece[Piece];
    std::uint64_t offset = 0;
    for (;;) {
        errno = 0;
        const ssize_t read = pread(from, piece, Piece, static_cast<off_t>(offset));
        if (read < 0) {
            return errnoOr(EIO);
        }
        if (read == 0) {
            return 0;
        }
        if (const int error = writeAll(to, piece, static_cast<std::size_t>(read))) {
            return error;
        }
        offset += static_cast<std::uint64_t>(read);
    }
}

int sizeOfOpenFile(int descriptor, std::uint64_t& size) {
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        return errnoOr(EIO);
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return 0;
}

int setFileSize(int descriptor, std::uint64_t size) {
    return ftruncate(descriptor, static_cast<off_t>(size)) == 0 ? 0 : errnoOr(EIO);
}

int closeFile(int descriptor) {
    errno = 0;
    return close(descriptor) == 0 ? 0 : errnoOr(EIO);
}

void keepMode(int descriptor, unsigned mode) {
    (void)fchmod(descriptor, static_cast<mode_t>(mode));
}

int replaceFile(const char* from, const char* to) {
    return std::rename(from, to) == 0 ? 0 : errnoOr(EIO);
}

int removeFile(const char* name) {
    return unlink(name) == 0 ? 0 : errnoOr(EIO);
}

int checkRoomInPlace(const char* name, const OutputTarget& target, std::size_t size) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
        return EFBIG;
    }
    // In blocks of the file system, which a file takes whole: what the file
    // needs against what is free for users and what it holds now.
    struct statvfs fileSystem;
    if (statvfs(name, &fileSystem) != 0 || fileSystem.f_frsize == 0) {
        return 0;
    }
    const std::uint64_t block = fileSystem.f_frsize;
    const std::uint64_t needed = size / block + (size % block != 0 ? 1 : 0);
    const std::uint64_t room =
        static_cast<std::uint64_t>(fileSystem.f_bavail) + target.allocated / block;
    return needed > room ? ENOSPC : 0;
}

long processId() {
    if (knownProcessId == 0) {
        knownProcessId = static_cast<long>(getpid());
    }
    return knownProcessId;
}

bool isDirectorySeparator(char ch) {
    return ch == '/';
}

#endif

bool unnamedUnsupported(int error) {
    // Without O_TMPFILE a kernel takes the open of a folder for writing as
    // such: EISDIR.
    return !UnnamedFiles || error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}
