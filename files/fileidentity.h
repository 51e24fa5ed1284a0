#pragma once
// Which file a name or a stream stands for, so that no output replaces the
// image being read or the file that standard output or standard error goes
// to, whatever path leads there (another name, a link, "./" in front). A
// file is its device and inode number; on Windows its volume serial number
// and file index.
//
// Under Wine the volume does not tell files apart: every Unix file system on
// the Z: drive has the drive's one serial number, and a handle made for a
// descriptor that a Unix shell passed on (standard output, "> FILE") has
// none. Two files of two Unix file systems may then share an index (each
// fresh tmpfs numbers its first file 2). There the time of the file's last
// change and its size stand in for the volume (the time alone is too coarse:
// tmpfs counts it in clock ticks, and files made within one share it). Both
// move with every write, so such an identity is only compared with one taken
// at the same moment: the holder of an identity that can drift
// (driftsWithWrites) takes it again before it compares.

#include <cstdint>

#ifndef _WIN32
#include <sys/stat.h>
#endif

struct FileIdentity {
    bool known = false;       // false: no such file, or none that can be named (a pipe, a console)
    bool volumeTells = true;  // false: the volume cannot tell this file from another
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t indexHigh = 0;  // Windows' 128-bit file IDs: the upper half
    // Where the volume does not tell: the last change and the size.
    std::int64_t changed = 0;
    std::uint64_t size = 0;
};

#ifndef _WIN32
// The file that `status` describes.
FileIdentity identifyStatus(const struct stat& status);
#endif

// The file at `path` (UTF-8 on Windows), following links.
FileIdentity identifyPath(const char* path);

// The file open on `descriptor`, of whatever kind.
FileIdentity identifyDescriptor(int descriptor);

// The regular file that the standard stream with `descriptor` (1 or 2)
// writes to, when it writes to one: a terminal, a pipe or /dev/null is
// nobody's output file.
FileIdentity identifyStandardStream(int descriptor);

// Two identities of one file: the same index, and the same volume where
// both volumes tell, else the same last change and size.
bool isSameFile(const FileIdentity& a, const FileIdentity& b);

// Whether `identity` tells its file by its last change, which a write moves:
// it must then be taken again just before it is compared.
inline bool driftsWithWrites(const FileIdentity& identity) {
    return identity.known && !identity.volumeTells;
}
