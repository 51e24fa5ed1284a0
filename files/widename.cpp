#include "files/widename.h"

#ifdef _WIN32
#include <windows.h>

WideName::WideName(const char* name) {
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide_, MaxWideName) == 0) {
        wide_[0] = L'\0';
    }
}

bool argumentInUtf8(const wchar_t* argument, char* utf8, int capacity) {
    return WideCharToMultiByte(CP_UTF8, 0, argument, -1, utf8, capacity, nullptr, nullptr) > 0;
}
#endif
