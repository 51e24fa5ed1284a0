// Preloaded into the program (LD_PRELOAD) by the fault tests, this makes the
// C library fail the way a failing device or an untimely signal would, as the
// environment asks:
//   TOLVCUT_FAIL_READ_AT=N          a bad block at byte N: every pread that
//                                   would read that byte of a file fails
//                                   with EIO
//   TOLVCUT_SIGNAL_WRITING=SIG:NAME the first fwrite into a file whose path
//                                   holds NAME raises signal SIG first
//   TOLVCUT_FAIL_RENAME=NAME        rename onto a path that holds NAME fails
//                                   with EIO
// The program calls these functions itself, so they are looked up here first;
// the C library's own calls inside stdio are not touched.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

std::string pathOf(std::FILE* stream) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fileno(stream));
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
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

extern "C" std::size_t fwrite(const void* bytes, std::size_t size, std::size_t count,
                              std::FILE* stream) {
    static auto* const real =
        next<std::size_t(const void*, std::size_t, std::size_t, std::FILE*)>("fwrite");
    static bool raised = false;
    if (const char* signalling = setting("TOLVCUT_SIGNAL_WRITING")) {
        const char* name = std::strchr(signalling, ':');
        if (!raised && name != nullptr && holds(pathOf(stream).c_str(), name + 1)) {
            raised = true;
            std::raise(std::atoi(signalling));
        }
    }
    return real(bytes, size, count, stream);
}

extern "C" int rename(const char* from, const char* to) {
    static auto* const real = next<int(const char*, const char*)>("rename");
    if (const char* name = setting("TOLVCUT_FAIL_RENAME"); name != nullptr && holds(to, name)) {
        errno = EIO;
        return -1;
    }
    return real(from, to);
}
