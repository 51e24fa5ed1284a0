#pragma once
// Which file a name or a stream stands for, so that no output replaces the
// image being read or the file that standard output goes to, whatever path
// leads there (another name, a link, "./" in front). A file is its device
// and inode number; on Windows its volume serial number and file index.

#include <cstdint>

struct FileIdentity {
    bool known = false;  // false: no such file, or none that can be named (a pipe, a console)
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

// The file at `path`, following links.
FileIdentity identifyPath(const char* path);

// The file that standard output writes to, when it is one.
FileIdentity identifyStandardOutput();

bool isSameFile(const FileIdentity& a, const FileIdentity& b);
