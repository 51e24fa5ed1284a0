/*
 * Identifies files by the volume and file number that the system reports, so that two different
 * paths to one file compare equal. An identity is marked known only after the system has answered,
 * and isSameFile relies on that mark.
 */
#include "driver/fileidentity.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <cstdio>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
FileIdentity identifyHandle(HANDLE handle) {
    FileIdentity identity;
    BY_HANDLE_FILE_INFORMATION information;
    // The type check keeps consoles and pipes out, as standard output may be either.
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
        GetFileInformationByHandle(handle, &information) != 0) {
        identity.known = true;
        identity.volume = information.dwVolumeSerialNumber;
        // Widened before the shift, because shifting a 32-bit value by 32 is undefined: high 1 and
        // low 2 give 0x100000002.
        identity.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                         information.nFileIndexLow;
    }
    return identity;
}
#else
FileIdentity identifyStat(const struct stat& status) {
    FileIdentity identity;
    identity.known = true;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.index = static_cast<std::uint64_t>(status.st_ino);
    return identity;
}
#endif

}  // namespace

FileIdentity identifyPath(const char* path) {
#ifdef _WIN32
    // No access asked, every kind of sharing allowed: this only looks. The
    // backup flag lets a directory be opened as well.
    const HANDLE handle =
        CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const FileIdentity identity = identifyHandle(handle);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    return identity;
#else
    struct stat status;
    // stat follows symbolic links, so a link has the identity of the file it leads to.
    return stat(path, &status) == 0 ? identifyStat(status) : FileIdentity{};
#endif
}

FileIdentity identifyStandardOutput() {
#ifdef _WIN32
    return identifyHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
#else
    struct stat status;
    // Only output redirected to a regular file gets an identity; a terminal or a pipe stays
    // unknown.
    return fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode) ? identifyStat(status)
                                                                         : FileIdentity{};
#endif
}

bool isSameFile(const FileIdentity& a, const FileIdentity& b) {
    // Both must be known, or two failed lookups would match by their equal default fields.
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}
