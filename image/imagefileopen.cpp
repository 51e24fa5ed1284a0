#include "image/imagefileopen.h"

#ifdef _WIN32
#include <windows.h>

#include <cerrno>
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
    return std::fopen(path, "rb");
#endif
}

}  // namespace d88
