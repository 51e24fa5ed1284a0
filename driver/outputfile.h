#pragma once
// Writing an output file so that it is never seen half written, and an
// earlier file of that name is never lost to a failed write.
//
// A plain file (or a name not yet taken) is written to a temporary file in
// the same directory, ".NAME.<pid>.<n>.tmp", which replaces the target by a
// rename only once every byte has been written and the file closed: a full
// disk, a file-size limit or a signal leaves the earlier file as it was, and
// the temporary file is removed. A name that is something else, a link, a
// device, a pipe or a directory, is opened and written by that name as ever,
// since replacing it would lose what it points to (a directory is refused as
// ever). Where the directory refuses the temporary file or the rename but
// the earlier file itself may be written, it too is written in place: that
// is the only way left to write it.

#include <cstddef>
#include <cstdint>

// Writes `size` bytes to the file `name`, replacing any earlier file of that
// name. Returns 0, or the errno of the failure. A target that exists but
// could not be opened for writing is refused with the reason that opening it
// gives (a read-only file: EACCES), and nothing is written.
int writeOutputFile(const char* name, const std::uint8_t* bytes, std::size_t size);

// Makes SIGINT and SIGTERM remove the temporary file of a write in progress
// before they end the program as they would have (a signal that was ignored
// when the program started stays ignored).
void removeUnfinishedFileOnSignals();
