#pragma once
// The system's file calls that writing an output file takes, named for what
// they do there, for POSIX systems and for Windows (by UTF-16 names, see
// filenames.h). Each returns 0 or the errno of its failure, unless it says
// otherwise. lookUpOutputTarget (outputfile.h) is made of them too.

#include <cstddef>
#include <cstdint>

#include "files/outputfile.h"

// 0 when the existing file at `name` may be opened for writing by this
// process, else the reason that opening it would give.
int checkWritable(const char* name);

// The final file that the symbolic link `name` leads to, as a path into
// `path` (`capacity` bytes).
int resolveLink(const char* name, char* path, std::size_t capacity);

// A file without a name in `folder`, for reading and writing: its descriptor, or -1
// with errno set. EOPNOTSUPP where the system or the file system has none.
int createUnnamedIn(const char* folder);

// Whether the errno of createUnnamedIn says that the file system cannot
// make such a file at all, so that a named one must do.
bool unnamedUnsupported(int error);

// Gives the unnamed file open on `descriptor` the name `name`. EEXIST when
// the name is taken; EOPNOTSUPP when the file cannot be given a name here
// (no /proc).
int linkUnnamed(int descriptor, const char* name);

// Creates the new file `name` for writing, failing if it exists: its
// descriptor, or -1 with errno set.
int createExclusively(const char* name);

// Opens `name` for writing in place, as it is: nothing of it is cut. Only
// with `create` is a file made where there is none (a link to nothing): an
// existing file is opened without O_CREAT, which a sticky folder refuses for
// another user's file where the system protects such files
// (fs.protected_regular). Its descriptor, or -1 with errno set.
int openInPlace(const char* name, bool create);

// Copies every byte of the file open on `from` (for reading too) to the end
// of the file open on `to`.
int copyFileContents(int from, int to);

// Writes all `size` bytes, one call unless the system takes fewer.
int writeAll(int descriptor, const std::uint8_t* bytes, std::size_t size);

// Writes all `size` bytes at file offset `offset`, one call unless the
// system takes fewer.
int writeAllAt(int descriptor, const std::uint8_t* bytes, std::size_t size, std::uint64_t offset);

// The size in bytes of the regular file open on `descriptor`, into `size`.
int sizeOfOpenFile(int descriptor, std::uint64_t& size);

// Cuts or extends the file open on `descriptor` to `size` bytes.
int setFileSize(int descriptor, std::uint64_t size);

int closeFile(int descriptor);

// Gives the file open on `descriptor` the permission bits `mode`, as far as
// this process may.
void keepMode(int descriptor, unsigned mode);

// Renames `from` over `to`, replacing it.
int replaceFile(const char* from, const char* to);

int removeFile(const char* name);

// 0 when `size` bytes written in place at `name`, which `target` describes,
// fit under the file-size limit (EFBIG otherwise) and in the space left on
// its file system once its own storage is freed (ENOSPC otherwise).
int checkRoomInPlace(const char* name, const OutputTarget& target, std::size_t size);

// This process's id, asked of the system once.
long processId();

bool isDirectorySeparator(char ch);
