#include "files/outputfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/filecalls.h"
#include "files/temporaryname.h"
#include "files/unfinishedfile.h"

namespace {

// The temporary file of the write in progress, ".NAME.<pid>.<n>.tmp" beside
// NAME, and the folder it goes into.
char temporaryName[PathCapacity];
char temporaryFolder[PathCapacity];

// The file that a symbolic link leads to, which is replaced in its place.
char linkedFile[PathCapacity];

// Attempt `attempt` at a temporary name beside `target`, in temporaryName.
int formTemporaryName(const char* target, int attempt) {
    return ::formTemporaryName(temporaryName, sizeof temporaryName, target, "tolvcut", attempt);
}

// The folder of `target` as a path of its own, in temporaryFolder.
int formTemporaryFolder(const char* target) {
    const char* base = baseNameOf(target);
    if (base == target) {
        return checkedPathLength(std::snprintf(temporaryFolder, sizeof temporaryFolder, "."),
                                 sizeof temporaryFolder);
    }
    // The separator stays where the folder is the root.
    const int folderLength = base - target > 1 ? static_cast<int>(base - target) - 1 : 1;
    return checkedPathLength(
        std::snprintf(temporaryFolder, sizeof temporaryFolder, "%.*s", folderLength, target),
        sizeof temporaryFolder);
}

// Closes the written temporary file open on `descriptor`, then puts it in
// place of `target`; a failure of the write (`error`), the close or the
// rename removes it. Closed first, so that an error the file system reports
// only at the close (NFS) keeps the earlier file; Windows moves no open
// file anyway.
int closeAndReplace(int descriptor, const char* target, int error) {
    const int closed = closeFile(descriptor);
    noteUnfinishedFile(temporaryName, -1);
    if (error == 0) {
        error = closed;
    }
    if (error == 0) {
        error = replaceFile(temporaryName, target);
    }
    if (error != 0) {
        removeFile(temporaryName);
    }
    forgetUnfinishedFile();
    return error;
}

// The unnamed file on `descriptor`, complete and just named, is renamed over
// `target` and then closed: its temporary name lives for no longer than the
// two calls, and a SIGKILL can leave it only between them. (Only network file
// systems report write errors at the close, and those make no unnamed
// files.) Windows has no unnamed files.
int replaceAndClose(int descriptor, const char* target) {
    const int error = replaceFile(temporaryName, target);
    if (error != 0) {
        removeFile(temporaryName);
    }
    forgetUnfinishedFile();
    const int closed = closeFile(descriptor);
    return error != 0 ? error : closed;
}

// The unnamed file on `descriptor`, written, gets the first free temporary
// name beside `target`.
int nameUnnamed(int descriptor, const char* target) {
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        if (const int error = formTemporaryName(target, attempt)) {
            return error;
        }
        noteUnfinishedFile(temporaryName, descriptor);
        const int error = linkUnnamed(descriptor, temporaryName);
        if (error != EEXIST) {
            if (error != 0) {
                forgetUnfinishedFile();
            }
            return error;
        }
        forgetUnfinishedFile();
    }
    return NoFreeTemporaryName;
}

// Creates the first free temporary name beside `target`: its descriptor, or
// -1 with `error` set.
int createTemporaryBeside(const char* target, int& error) {
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        if ((error = formTemporaryName(target, attempt)) != 0) {
            return -1;
        }
        // Noted before it exists: a signal between the two removes nothing
        // that is another's, as the name holds this process's id.
        noteUnfinishedFile(temporaryName, -1);
        const int descriptor = createExclusively(temporaryName);
        if (descriptor >= 0) {
            noteUnfinishedFile(temporaryName, descriptor);
            return descriptor;
        }
        error = errno != 0 ? errno : EIO;
        forgetUnfinishedFile();
        if (error != EEXIST) {
            return -1;
        }
    }
    error = NoFreeTemporaryName;
    return -1;
}

int writeThroughNamedTemporary(const char* target, const std::uint8_t* bytes, std::size_t size,
                               const unsigned* earlierMode) {
    int error = 0;
    const int descriptor = createTemporaryBeside(target, error);
    if (descriptor < 0) {
        return error;
    }
    if (earlierMode != nullptr) {
        keepMode(descriptor, *earlierMode);
    }
    return closeAndReplace(descriptor, target, writeAll(descriptor, bytes, size));
}

// The complete unnamed file on `descriptor`, linked in under `target`, is
// closed. A close that fails (a write the file system could not make after
// all, as NFS reports it) takes the name away again: no earlier file had it.
int closeLinked(int descriptor, const char* target) {
    const int closed = closeFile(descriptor);
    if (closed != 0) {
        removeFile(target);
    }
    return closed;
}

// Replaces `target` by a file written whole beside it: unnamed until it is
// complete where the file system can, else named from the start.
// `earlierMode` is the mode of the file at `target`, or null where none is.
int writeThroughTemporary(const char* target, const std::uint8_t* bytes, std::size_t size,
                          const unsigned* earlierMode) {
    if (const int error = formTemporaryFolder(target)) {
        return error;
    }
    const int descriptor = createUnnamedIn(temporaryFolder);
    if (descriptor < 0) {
        const int error = errno != 0 ? errno : EIO;
        return unnamedUnsupported(error)
                   ? writeThroughNamedTemporary(target, bytes, size, earlierMode)
                   : error;
    }
    if (earlierMode != nullptr) {
        keepMode(descriptor, *earlierMode);
    }
    // Until it has a name nothing of it can be left behind.
    if (const int error = writeAll(descriptor, bytes, size)) {
        closeFile(descriptor);
        return error;
    }
    if (earlierMode == nullptr) {
        // No file has the name: the file takes it as it is. A file that
        // took the name meanwhile is replaced, as an earlier one is.
        const int linked = linkUnnamed(descriptor, target);
        if (linked == 0) {
            return closeLinked(descriptor, target);
        }
        if (linked != EEXIST) {
            closeFile(descriptor);
            return linked == EOPNOTSUPP
                       ? writeThroughNamedTemporary(target, bytes, size, earlierMode)
                       : linked;
        }
    }
    const int error = nameUnnamed(descriptor, target);
    if (error == EOPNOTSUPP) {
        closeFile(descriptor);
        return writeThroughNamedTemporary(target, bytes, size, earlierMode);
    }
    if (error != 0) {
        closeFile(descriptor);
        return error;
    }
    return replaceAndClose(descriptor, target);
}

// Writes `size` bytes over the regular file open on `descriptor` without
// ever cutting it first: the bytes past its end, then those over it, then
// the cut to the new length. A write that fails puts the length back.
int overwrite(int descriptor, const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t earlier = 0;
    if (const int error = sizeOfOpenFile(descriptor, earlier)) {
        return error;
    }
    const std::size_t over = size < earlier ? size : static_cast<std::size_t>(earlier);
    int error = 0;
    if (over < size) {
        error = writeAllAt(descriptor, bytes + over, size - over, over);
    }
    if (error == 0) {
        error = writeAllAt(descriptor, bytes, over, 0);
    }
    if (error != 0) {
        setFileSize(descriptor, earlier);
        return error;
    }
    return size < earlier ? setFileSize(descriptor, size) : 0;
}

// Writes a name that cannot be replaced, by that name: a regular file as
// overwrite does, with the ending signals held off until it is closed; a
// device or a pipe by plain writes. A link to nothing makes the file it
// names.
int writeInPlace(const char* name, const OutputTarget& target, const std::uint8_t* bytes,
                 std::size_t size) {
    errno = 0;
    const bool leadsNowhere = target.link && !target.identity.known;
    const int descriptor = openInPlace(name, leadsNowhere);
    if (descriptor < 0) {
        return errno != 0 ? errno : EIO;
    }
    if (!target.regular) {
        const int error = writeAll(descriptor, bytes, size);
        const int closed = closeFile(descriptor);
        return error != 0 ? error : closed;
    }
    holdEndingSignals();
    const int error = overwrite(descriptor, bytes, size);
    const int closed = closeFile(descriptor);
    releaseEndingSignals();
    return error != 0 ? error : closed;
}

// A directory may let its files be written but refuse to have a file made
// or renamed in it: no write permission on it, or the sticky bit on a file
// of another owner. An earlier file there can only be written in place.
bool refusedByDirectory(int error) {
    return error == EACCES || error == EPERM;
}

}  // namespace

int writeOutputFile(const char* name, const OutputTarget& target, const std::uint8_t* bytes,
                    std::size_t size) {
    if (target.exists && !target.regular) {
        return writeInPlace(name, target, bytes, size);
    }
    const char* replaced = name;
    if (target.exists) {
        if (const int error = checkWritable(name)) {
            return error;
        }
        if (target.link) {
            if (const int error = resolveLink(name, linkedFile, sizeof linkedFile)) {
                return error;
            }
            replaced = linkedFile;
        }
    }
    const int error =
        writeThroughTemporary(replaced, bytes, size, target.exists ? &target.mode : nullptr);
    if (target.exists && refusedByDirectory(error)) {
        if (const int room = checkRoomInPlace(name, target, size)) {
            return room;
        }
        return writeInPlace(name, target, bytes, size);
    }
    return error;
}

namespace {

// The unnamed file on `descriptor`, complete, that cannot be given a name
// here (no /proc, no privilege to link by the descriptor): its bytes go into
// a named temporary file beside the target, which then replaces it.
int copyIntoNamedTemporary(int descriptor, const OutputInProgress& output) {
    int error = 0;
    const int named = createTemporaryBeside(output.replaced, error);
    if (named < 0) {
        closeFile(descriptor);
        return error;
    }
    if (output.replacing) {
        keepMode(named, output.earlierMode);
    }
    error = copyFileContents(descriptor, named);
    closeFile(descriptor);
    return closeAndReplace(named, output.replaced, error);
}

}  // namespace

int startOutputFile(const char* name, const OutputTarget& target, OutputInProgress& output) {
    output = OutputInProgress{};
    output.replaced = name;
    if (target.exists) {
        if (!target.regular) {
            return EINVAL;
        }
        if (const int error = checkWritable(name)) {
            return error;
        }
        if (target.link) {
            if (const int error = resolveLink(name, linkedFile, sizeof linkedFile)) {
                return error;
            }
            output.replaced = linkedFile;
        }
        output.replacing = true;
        output.earlierMode = target.mode;
    }
    if (const int error = formTemporaryFolder(output.replaced)) {
        return error;
    }
    errno = 0;
    int descriptor = createUnnamedIn(temporaryFolder);
    if (descriptor >= 0) {
        output.unnamed = true;
    } else {
        int error = errno != 0 ? errno : EIO;
        if (!unnamedUnsupported(error)) {
            return error;
        }
        descriptor = createTemporaryBeside(output.replaced, error);
        if (descriptor < 0) {
            return error;
        }
    }
    output.descriptor = descriptor;
    if (output.replacing) {
        keepMode(descriptor, output.earlierMode);
    }
    return 0;
}

int appendToOutputFile(OutputInProgress& output, const std::uint8_t* bytes, std::size_t size) {
    const int error = writeAll(output.descriptor, bytes, size);
    if (error != 0) {
        abandonOutputFile(output);
    }
    return error;
}

int writeIntoOutputFile(OutputInProgress& output, std::uint64_t offset, const std::uint8_t* bytes,
                        std::size_t size) {
    const int error = writeAllAt(output.descriptor, bytes, size, offset);
    if (error != 0) {
        abandonOutputFile(output);
    }
    return error;
}

int finishOutputFile(OutputInProgress& output) {
    const int descriptor = output.descriptor;
    output.descriptor = -1;
    if (!output.unnamed) {
        return closeAndReplace(descriptor, output.replaced, 0);
    }
    if (!output.replacing) {
        // As writeThroughTemporary: the name itself where none has it.
        const int linked = linkUnnamed(descriptor, output.replaced);
        if (linked == 0) {
            return closeLinked(descriptor, output.replaced);
        }
        if (linked == EOPNOTSUPP) {
            return copyIntoNamedTemporary(descriptor, output);
        }
        if (linked != EEXIST) {
            closeFile(descriptor);
            return linked;
        }
    }
    const int error = nameUnnamed(descriptor, output.replaced);
    if (error == EOPNOTSUPP) {
        return copyIntoNamedTemporary(descriptor, output);
    }
    if (error != 0) {
        closeFile(descriptor);
        return error;
    }
    return replaceAndClose(descriptor, output.replaced);
}

void abandonOutputFile(OutputInProgress& output) {
    if (output.descriptor < 0) {
        return;
    }
    closeFile(output.descriptor);
    output.descriptor = -1;
    if (!output.unnamed) {
        removeFile(temporaryName);
        forgetUnfinishedFile();
    }
}
