// Preloaded into the program (LD_PRELOAD) by the fault tests, this makes the
// C library fail the way a failing device or an untimely signal would, as the
// environment asks:
//   TOLVCUT_FAIL_READ_AT=N          a bad block at byte N: every pread that
//                                   would read that byte of a file fails
//                                   with EIO
//   TOLVCUT_SIGNAL_WRITING=SIG:N    the Nth write into a file other than the
//                                   standard streams (counted from 1) raises
//                                   signal SIG first
//   TOLVCUT_FAIL_RENAME=NAME        rename onto a path that holds NAME fails
//                                   with EIO
//   TOLVCUT_NO_UNNAMED_FILES=1      an open with O_TMPFILE fails with
//                                   EOPNOTSUPP, as on a file system without
//                                   files that have no name
// The program calls these functions itself, so they are looked up here first;
// the C library's own calls inside stdio are not touched.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    if (const char* at = setting("TOLVCUT_FAIL_READ_AT")) {
        const off_t bad = std::strtol(at, nullptr, 10);
        if (position <= bad && bad < position + static_cast<off_t>(count)) {
            errno = EIO;
            return -1;
        }
    }
    return real(descriptor, bytes, count, position);
}

// The output files are written by descriptor, the standard streams through
// stdio (whose own writes are not seen here).
extern "C" ssize_t write(int descriptor, const void* bytes, std::size_t size) {
    static auto* const real = next<ssize_t(int, const void*, std::size_t)>("write");
    static int fileWrites = 0;
    if (const char* signalling = setting("TOLVCUT_SIGNAL_WRITING"); signalling != nullptr &&
                                                                    descriptor > 2) {
        const char* count = std::strchr(signalling, ':');
        if (count != nullptr && ++fileWrites == std::atoi(count + 1)) {
            std::raise(std::atoi(signalling));
        }
    }
    return real(descriptor, bytes, size);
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
