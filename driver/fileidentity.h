#pragma once
// Which file a name or a stream stands for, so that no output replaces the
// image being read or the file that standard output or standard error goes
// to, whatever path leads there (another name, a link, "./" in front). A
// file is its device and inode number; on Windows its volume serial number
// and file index.

#include <cstdint>

#ifndef _WIN32
#include <sys/stat.h>
#endif

struct FileIdentity {
    bool known = false;  // false: no such file, or none that can be named (a pipe, a console)
    // Wine cannot tell the volume of a handle it made for a descriptor that a
    // Unix shell passed on (standard output, "> FILE"): only its file index.
    bool volumeKnown = true;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

#ifndef _WIN32
// The file that `status` describes.
FileIdentity identifyStatus(const struct stat& status);
#endif

// The file at `path`, following links.
FileIdentity identifyPath(const char* path);

// The regular file that the standard stream with `descriptor` (1 or 2)
// writes to, when it writes to one: a terminal, a pipe or /dev/null is
// nobody's output file.
FileIdentity identifyStandardStream(int descriptor);

// Two identities of one file. Where a volume is not known, the file index
// alone decides.
bool isSameFile(const FileIdentity& a, const FileIdentity& b);
