// Preloaded into the program (LD_PRELOAD) by the fault tests, this makes the
// C library fail the way a failing device or an untimely signal would, as the
// environment asks:
//   TOLVCUT_FAIL_READ_AT=N          a bad block at byte N: every pread that
//                                   would read that byte of a file fails
//                                   with EIO
//   TOLVCUT_SHRINK_AT=N:BYTES       another program cuts the file short: the
//                                   first pread that would read byte N cuts
//                                   the file it reads to BYTES first
//   TOLVCUT_SIGNAL_WRITING=SIG:N    the Nth write or pwrite into a file other
//                                   than the standard streams (counted from
//                                   1) raises signal SIG first
//   TOLVCUT_FAIL_WRITING=ERRNO:N    the Nth write or pwrite into such a file
//                                   writes nothing and fails with ERRNO, as
//                                   a full file system that the free space
//                                   did not show
//   TOLVCUT_FAIL_CLOSE=N            the Nth close of such a file closes it
//                                   and fails with EIO, as NFS reports a
//                                   write it could not make
//   TOLVCUT_SIGNAL_LINKED=SIG:N     the Nth linkat, once it has linked the
//                                   file, raises signal SIG
//   TOLVCUT_FAIL_RENAME=NAME        rename onto a path that holds NAME fails
//                                   with EIO
//   TOLVCUT_NO_UNNAMED_FILES=1      an open with O_TMPFILE fails with
//                                   EOPNOTSUPP, as on a file system without
//                                   files that have no name
//   TOLVCUT_NO_PROC=1               a link from a path in /proc fails with
//                                   ENOENT, as where /proc is not mounted
//   TOLVCUT_NO_EMPTY_PATH_LINKS=1   a link by a descriptor (AT_EMPTY_PATH)
//                                   fails with ENOENT, as for a user without
//                                   CAP_DAC_READ_SEARCH on kernels before 6.10
// The program calls these functions itself, so they are looked up here first;
// the C library's own calls inside stdio are not touched.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool holds(const char* path, const char* part) {
    return path != nullptr && std::strstr(path, part) != nullptr;
}

// An open that asks for a file without a name, and is to be refused.
bool refusedUnnamed(int flags) {
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE && setting("TOLVCUT_NO_UNNAMED_FILES") != nullptr) {
        errno = EOPNOTSUPP;
        return true;
    }
#else
    (void)flags;
#endif
    return false;
}

// A setting "A:N": A, and whether this is the Nth of the calls that
// `counter` counts.
bool countedSetting(const char* name, int& counter, int& value) {
    const char* text = setting(name);
    const char* count = text != nullptr ? std::strchr(text, ':') : nullptr;
    if (count == nullptr) {
        return false;
    }
    value = std::atoi(text);
    return ++counter == std::atoi(count + 1);
}

// What the shim does to the Nth write into a file: raise a signal, fail it,
// or nothing (true: go on and write).
bool beforeFileWrite(int descriptor) {
    static int signalCounter = 0;
    static int failureCounter = 0;
    if (descriptor <= 2) {
        return true;
    }
    int value = 0;
    if (countedSetting("TOLVCUT_SIGNAL_WRITING", signalCounter, value)) {
        std::raise(value);
    }
    if (countedSetting("TOLVCUT_FAIL_WRITING", failureCounter, value)) {
        errno = value;
        return false;
    }
    return true;
}

// The mode argument that an open carries when it may create a file.
mode_t modeArgument(int flags, std::va_list arguments) {
#ifdef O_TMPFILE
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
#else
    const bool creates = (flags & O_CREAT) != 0;
#endif
    return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" ssize_t pread(int descriptor, void* bytes, std::size_t count, off_t position) {
    static auto* const real = next<ssize_t(int, void*, std::size_t, off_t)>("pread");
    static bool shrunk = false;
    const auto reads = [position, count](off_t byte) {
        return position <= byte && byte < position + static_cast<off_t>(count);
    };
    if (const char* at = setting("TOLVCUT_FAIL_READ_AT");
        at != nullptr && reads(std::strtol(at, nullptr, 10))) {
        errno = EIO;
        return -1;
    }
    if (const char* at = setting("TOLVCUT_SHRINK_AT");
        at != nullptr && !shrunk && reads(std::strtol(at, nullptr, 10))) {
        shrunk = true;
        // The image is open for reading only: cut by its path.
        char path[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
        const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
        const char* size = std::strchr(at, ':');
        if (length <= 0 || size == nullptr) {
            std::abort();
        }
        path[length] = '\0';
        if (truncate(path, std::strtol(size + 1, nullptr, 10)) != 0) {
            std::abort();
        }
    }
    return real(descriptor, bytes, count, position);
}

// The output files are written by descriptor, the standard streams through
// stdio (whose own writes are not seen here).
extern "C" ssize_t write(int descriptor, const void* bytes, std::size_t size) {
    static auto* const real = next<ssize_t(int, const void*, std::size_t)>("write");
    return beforeFileWrite(descriptor) ? real(descriptor, bytes, size) : -1;
}

extern "C" ssize_t pwrite(int descriptor, const void* bytes, std::size_t size, off_t position) {
    static auto* const real = next<ssize_t(int, const void*, std::size_t, off_t)>("pwrite");
    return beforeFileWrite(descriptor) ? real(descriptor, bytes, size, position) : -1;
}

extern "C" ssize_t pwrite64(int descriptor, const void* bytes, std::size_t size, off_t position) {
    static auto* const real = next<ssize_t(int, const void*, std::size_t, off_t)>("pwrite64");
    return beforeFileWrite(descriptor) ? real(descriptor, bytes, size, position) : -1;
}

extern "C" int close(int descriptor) {
    static auto* const real = next<int(int)>("close");
    static int closes = 0;
    const char* failing = setting("TOLVCUT_FAIL_CLOSE");
    const int result = real(descriptor);
    if (failing != nullptr && descriptor > 2 && ++closes == std::atoi(failing)) {
        errno = EIO;
        return -1;
    }
    return result;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static auto* const real = next<int(int, const char*, int, const char*, int)>("linkat");
    static int linked = 0;
    if ((setting("TOLVCUT_NO_PROC") != nullptr && std::strncmp(from, "/proc/", 6) == 0) ||
        (setting("TOLVCUT_NO_EMPTY_PATH_LINKS") != nullptr && (flags & AT_EMPTY_PATH) != 0)) {
        errno = ENOENT;
        return -1;
    }
    const int result = real(fromFolder, from, toFolder, to, flags);
    int signalNumber = 0;
    if (result == 0 && countedSetting("TOLVCUT_SIGNAL_LINKED", linked, signalNumber)) {
        std::raise(signalNumber);
    }
    return result;
}

extern "C" int open(const char* path, int flags, ...) {
    static auto* const real = next<int(const char*, int, ...)>("open");
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return refusedUnnamed(flags) ? -1 : real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    static auto* const real = next<int(const char*, int, ...)>("open64");
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return refusedUnnamed(flags) ? -1 : real(path, flags, mode);
}

extern "C" int rename(const char* from, const char* to) {
    static auto* const real = next<int(const char*, const char*)>("rename");
    if (const char* name = setting("TOLVCUT_FAIL_RENAME"); name != nullptr && holds(to, name)) {
        errno = EIO;
        return -1;
    }
    return real(from, to);
}
