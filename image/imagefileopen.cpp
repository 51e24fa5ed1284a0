#include "image/imagefileopen.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace d88 {

std::FILE* openImageFile(const char* path) {
#ifdef _WIN32
    // The longest name Windows takes, in UTF-16 units with the final zero.
    constexpr int MaxWideName = 32768;
    static wchar_t wide[MaxWideName];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, MaxWideName) == 0) {
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(wide, L"rb");
#else
    // Opened without waiting: a FIFO that no program writes to would hold
    // the open up for ever, and it cannot be read at positions anyway (its
    // reads then fail with ESPIPE). Once open, the file reads as any other.
    const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags == -1 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
    return file;
#endif
}

}  // namespace d88
