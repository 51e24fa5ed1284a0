#pragma once
// Writing an output file so that it is never seen half written, and an
// earlier file of that name is never lost to a failed write.
//
// A plain file (or a name not yet taken) is written to a temporary file in
// the same directory, which replaces the target by a rename only once every
// byte has been written and the file closed: a full disk, a file-size limit
// or a signal leaves the earlier file as it was, and the temporary file is
// removed. On Linux the temporary file has no name until all of it is
// written (O_TMPFILE); it is then linked as ".NAME.<pid>.<n>.tmp" and renamed
// over NAME, so that not even SIGKILL or a power cut in the middle of the
// write leaves anything behind. Where the file system cannot make such a
// file, ".NAME.<pid>.<n>.tmp" is created at once.
//
// A symbolic link to a regular file stays a link: the file it leads to is
// replaced in the same way, by a temporary file beside it. A name that is
// something else, a device, a pipe, a directory or a link to one of them or
// to nothing, is opened and written by that name as ever, since replacing it
// would lose what it stands for (a directory is refused as ever).
//
// Where the directory refuses the temporary file or the rename but the
// earlier file itself may be written, it is written in place, the only way
// left. It is first checked that the bytes fit, under the file-size limit
// and in the free space of the file system; when they do not, the earlier
// file is left as it is and the write is refused. Past those checks, a write
// in place that still fails (another process filling the disk at the same
// moment) costs the earlier file.

#include <cstddef>
#include <cstdint>

#include "files/fileidentity.h"

// What is at an output file's name before it is written: one look at the
// name (lstat), and for a symbolic link one more at the file it leads to
// (stat). Every check of the target is made on these.
struct OutputTarget {
    bool exists = false;   // the name is taken, by a dangling link too
    bool link = false;     // the name is a symbolic link
    bool regular = false;  // a regular file, or a link to one
    FileIdentity identity;        // the file, links followed
    unsigned mode = 0;            // its permission bits, which a replacement keeps
    std::uint64_t allocated = 0;  // the bytes of storage it holds
};

OutputTarget lookUpOutputTarget(const char* name);

// Writes `size` bytes to the file `name`, which `target` describes,
// replacing any earlier file there. Returns 0, or the errno of the failure.
// A target that exists but may not be written is refused with the reason
// that opening it would give (a read-only file: EACCES), and nothing is
// written. A write in place that would not fit is refused with EFBIG (over
// the file-size limit) or ENOSPC.
int writeOutputFile(const char* name, const OutputTarget& target, const std::uint8_t* bytes,
                    std::size_t size);
