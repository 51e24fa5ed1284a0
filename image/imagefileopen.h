#pragma once
// Opening an image file by its name, for binary reading. On Windows the name
// is UTF-8 and the file is opened by its UTF-16 form, so that any name that
// Windows can hold opens, whatever the ANSI code page; elsewhere a name is
// the system's bytes.

#include <cstdio>

namespace d88 {

// std::fopen(path, "rb"), by the wide name on Windows, and elsewhere without
// waiting for a FIFO's writer. Null when it cannot be opened (on Windows also
// when the name is not UTF-8), with errno set.
std::FILE* openImageFile(const char* path);

}  // namespace d88
