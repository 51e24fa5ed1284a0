// Preloaded into d88info (LD_PRELOAD) by its end-to-end tests, this plays
// another program that rewrites an image while d88info reads it, as an
// emulator writing its disk anew would:
//   D88INFO_SHRINK_READING=NAME:BYTES  the first read from a file whose path
//                                      holds NAME cuts that file to BYTES
//                                      first
// The program calls read itself, so it is looked up here first.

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

}  // namespace

extern "C" ssize_t read(int descriptor, void* bytes, std::size_t count) {
    static auto* const real = reinterpret_cast<ssize_t (*)(int, void*, std::size_t)>(
        dlsym(RTLD_NEXT, "read"));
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
    return real(descriptor, bytes, count);
}
