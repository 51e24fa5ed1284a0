#include "files/fileidentity.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <cstring>

#include "files/widename.h"
#include "files/wine.h"
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// The volume serial number and file ID of a file's handle, its last change
// and its size. Under Wine a handle made for a descriptor that a Unix shell
// passed on has no volume (its serial reads 0), and GetFileInformationByHandle
// fails for it; the file ID still gives the index.
FileIdentity identifyHandle(HANDLE handle, bool disksOnly) {
    FileIdentity identity;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        (disksOnly && GetFileType(handle) != FILE_TYPE_DISK)) {
        return identity;
    }
    // The 128-bit file ID first: ReFS numbers its files beyond 64 bits.
    FILE_ID_INFO id;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
        identity.known = true;
        identity.volume = id.VolumeSerialNumber;
        std::memcpy(&identity.index, id.FileId.Identifier, sizeof identity.index);
        std::memcpy(&identity.indexHigh, id.FileId.Identifier + sizeof identity.index,
                    sizeof identity.indexHigh);
    } else if (GetFileInformationByHandle(handle, &information) != 0) {
        identity.known = true;
        identity.volume = information.dwVolumeSerialNumber;
        identity.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                         information.nFileIndexLow;
    } else {
        return identity;
    }
    identity.volumeTells = identity.volume != 0 && !runningUnderWine();
    // Taken for every file, so that one whose volume tells can still be
    // compared with one whose volume does not.
    FILE_BASIC_INFO basic;
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0) {
        identity.changed = basic.ChangeTime.QuadPart;
    }
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) != 0) {
        identity.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    }
    return identity;
}
#endif

}  // namespace

#ifndef _WIN32
FileIdentity identifyStatus(const struct stat& status) {
    FileIdentity identity;
    identity.known = true;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.index = static_cast<std::uint64_t>(status.st_ino);
    return identity;
}
#endif

FileIdentity identifyPath(const char* path) {
#ifdef _WIN32
    // No access asked, every kind of sharing allowed: this only looks. The
    // backup flag lets a directory be opened as well.
    const HANDLE handle =
        CreateFileW(WideName(path).get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const FileIdentity identity = identifyHandle(handle, false);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    return identity;
#else
    struct stat status;
    return stat(path, &status) == 0 ? identifyStatus(status) : FileIdentity{};
#endif
}

FileIdentity identifyDescriptor(int descriptor) {
#ifdef _WIN32
    return identifyHandle(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), false);
#else
    struct stat status;
    return fstat(descriptor, &status) == 0 ? identifyStatus(status) : FileIdentity{};
#endif
}

FileIdentity identifyStandardStream(int descriptor) {
#ifdef _WIN32
    // A console or NUL is a character device, a pipe a pipe: only a disk
    // file has an identity here.
    return identifyHandle(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), true);
#else
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) ? identifyStatus(status)
                                                                      : FileIdentity{};
#endif
}

bool isSameFile(const FileIdentity& a, const FileIdentity& b) {
    if (!a.known || !b.known || a.index != b.index || a.indexHigh != b.indexHigh) {
        return false;
    }
    if (a.volumeTells && b.volumeTells) {
        return a.volume == b.volume;
    }
    return a.changed == b.changed && a.size == b.size;
}
