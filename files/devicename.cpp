#include "files/devicename.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>

#include "files/widename.h"

namespace {

// The device namespace, where Windows puts the devices' names.
constexpr wchar_t DevicePrefix[] = L"\\\\.\\";
constexpr std::size_t DevicePrefixLength = sizeof DevicePrefix / sizeof DevicePrefix[0] - 1;

// The full path of the name asked about: one at a time.
wchar_t fullPath[MaxWideName];

}  // namespace

bool namesAWindowsDevice(const char* path) {
    const WideName wide(path);
    const DWORD length = GetFullPathNameW(wide.get(), MaxWideName, fullPath, nullptr);
    if (length == 0 || length >= static_cast<DWORD>(MaxWideName)) {
        return false;
    }
    return std::wcsncmp(fullPath, DevicePrefix, DevicePrefixLength) == 0 &&
           std::wcsncmp(wide.get(), DevicePrefix, DevicePrefixLength) != 0;
}

#else

bool namesAWindowsDevice(const char*) {
    return false;
}

#endif
