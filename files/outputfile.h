#pragma once
// Writing an output file so that it is never seen half written, and an
// earlier file of that name is never lost to a failed write.
//
// A plain file (or a name not yet taken) is written whole before it takes
// the name: a full disk, a file-size limit or a signal leaves the earlier
// file as it was, and nothing of the new one behind. On Linux the new file
// has no name until all of it is written (O_TMPFILE). Where no file has the
// name, it is then linked in under the name itself: nothing else is ever
// named, and a SIGKILL leaves either no file or the whole one. Where an
// earlier file has the name, the new one is linked in as
// ".NAME.<pid>.<n>.tmp" beside it and renamed over it at once, before it is
// closed; only a SIGKILL between those two calls leaves the complete new
// file under that temporary name. Where the file system cannot make a file
// without a name, ".NAME.<pid>.<n>.tmp" is created at once, closed when
// written and then renamed, and a SIGKILL in the middle of the write leaves
// it behind. A name too long to take that form gets the shorter
// ".tolvcut.<pid>.<n>.tmp". Nothing is synced to the disk: a power cut can
// leave a name whose bytes the file system had not written yet.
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
// file is left as it is and the write is refused. The earlier file is never
// cut before the new bytes are in: the bytes past its end are written first,
// then those over it in one write, and only then is it cut to the new
// length; a write that fails puts the length back. Every signal from outside
// is held off from the opening to the closing. What can still mix old and
// new bytes: a write over the earlier bytes that fails part-way (a
// copy-on-write or reflinked file, or a sparse one, needs new room for it),
// an error that the file system reports only when the file is closed (NFS),
// a SIGKILL between the two writes, and a power cut in the middle of them.

#include <cstddef>
#include <cstdint>

#include "files/fileidentity.h"

// What is at an output file's name before it is written: one look at the
// name (lstat), and for a symbolic link one more at the file it leads to
// (stat). Every check of the target is made on these.
struct OutputTarget {
    bool exists = false;          // the name is taken, by a dangling link too
    bool link = false;            // the name is a symbolic link
    bool loop = false;            // a link in a loop of links, that leads to no file
    bool regular = false;         // a regular file, or a link to one
    FileIdentity identity;        // the file, links followed
    unsigned mode = 0;            // its permission bits, which a replacement keeps
    std::uint64_t allocated = 0;  // the bytes of storage it holds
};

OutputTarget lookUpOutputTarget(const char* name);

// What writeOutputFile returns, besides an errno, when every temporary name
// it tries beside the target is taken.
constexpr int NoFreeTemporaryName = -1;

// Writes `size` bytes to the file `name`, which `target` describes,
// replacing any earlier file there. Returns 0, the errno of the failure, or
// NoFreeTemporaryName. A file whose closing fails is reported so; where it
// replaced no earlier file it is removed.
// A target that exists but may not be written is refused with the reason
// that opening it would give (a read-only file: EACCES), and nothing is
// written. A write in place that would not fit is refused with EFBIG (over
// the file-size limit) or ENOSPC.
int writeOutputFile(const char* name, const OutputTarget& target, const std::uint8_t* bytes,
                    std::size_t size);

// The same replacement written in pieces, for a file too large to hold
// whole: opened, appended to, then finished or abandoned. Only a regular
// file or a name not yet taken is replaced so; nothing is ever written in
// place. The new file has no name until it is finished where the file
// system can make such files (a signal or a failure then leaves nothing),
// else it is ".NAME.<pid>.<n>.tmp" beside the target from the start, which
// the ending signals remove (unfinishedfile.h) and only a SIGKILL can leave.
// One file at a time: its names are this module's.
struct OutputInProgress {
    int descriptor = -1;
    bool unnamed = false;            // made without a name (O_TMPFILE)
    bool replacing = false;          // an earlier file has the name
    unsigned earlierMode = 0;        // its permission bits, which the new one keeps
    const char* replaced = nullptr;  // the target, or the file a link there leads to
};

// Opens the new file for `name`, which `target` describes (not found, or a
// regular file or a link to one). An earlier file that this process may not
// write is refused with the reason opening it would give (EACCES), as
// writeOutputFile refuses it. `name` must stay as it is until the end.
int startOutputFile(const char* name, const OutputTarget& target, OutputInProgress& output);

// Appends `size` bytes; a failure abandons the file.
int appendToOutputFile(OutputInProgress& output, const std::uint8_t* bytes, std::size_t size);

// Writes `size` bytes at `offset`, over what was written there or past the
// end: for a file whose leading bytes (a table of where the rest lies) are
// known only once the rest is written. A failure abandons the file.
int writeIntoOutputFile(OutputInProgress& output, std::uint64_t offset, const std::uint8_t* bytes,
                        std::size_t size);

// Puts the complete file in place of the target; a failure removes it and
// leaves the earlier file as it was.
int finishOutputFile(OutputInProgress& output);

// Closes and removes the new file, where it is not to be kept.
void abandonOutputFile(OutputInProgress& output);
