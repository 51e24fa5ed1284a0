// Preloaded into d88info (LD_PRELOAD) by its end-to-end tests, this plays
// another program that rewrites an image while d88info reads it, as an
// emulator writing its disk anew would:
//   D88INFO_SHRINK_READING=NAME:BYTES  the first read from a file whose path
//                                      holds NAME cuts that file to BYTES
//                                      first
// The program calls read and pread itself (pread64 too, where the C
// library's headers rename it), so they are looked up here first.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string pathOf(int descriptor) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// Cuts the file of `descriptor` short, once, if it is the one named.
void shrinkOnce(int descriptor) {
    static bool shrunk = false;
    const char* setting = std::getenv("D88INFO_SHRINK_READING");
    const char* colon = setting != nullptr ? std::strchr(setting, ':') : nullptr;
    if (!shrunk && colon != nullptr) {
        const std::string name(setting, colon);
        if (pathOf(descriptor).find(name) != std::string::npos) {
            shrunk = true;
            if (truncate(pathOf(descriptor).c_str(), std::atol(colon + 1)) != 0) {
                std::abort();
            }
        }
    }
}

template <typename Function>
Function* real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int descriptor, void* bytes, std::size_t count) {
    static auto* const next = real<ssize_t(int, void*, std::size_t)>("read");
    shrinkOnce(descriptor);
    return next(descriptor, bytes, count);
}

extern "C" ssize_t pread(int descriptor, void* bytes, std::size_t count, off_t offset) {
    static auto* const next = real<ssize_t(int, void*, std::size_t, off_t)>("pread");
    shrinkOnce(descriptor);
    return next(descriptor, bytes, count, offset);
}

extern "C" ssize_t pread64(int descriptor, void* bytes, std::size_t count, off_t offset) {
    static auto* const next = real<ssize_t(int, void*, std::size_t, off_t)>("pread64");
    shrinkOnce(descriptor);
    return next(descriptor, bytes, count, offset);
}
