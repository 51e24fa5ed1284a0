#include "driver/outputfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/filecalls.h"
#include "driver/unfinishedfile.h"

namespace {

constexpr std::size_t PathCapacity = 4096;

// The temporary file of the write in progress, ".NAME.<pid>.<n>.tmp" beside
// NAME, and the folder it goes into.
char temporaryName[PathCapacity];
char temporaryFolder[PathCapacity];

// The file that a symbolic link leads to, which is replaced in its place.
char linkedFile[PathCapacity];

constexpr int TemporaryNameAttempts = 100;

const char* baseNameOf(const char* path) {
    const char* base = path + std::strlen(path);
    while (base != path && !isDirectorySeparator(base[-1])) {
        --base;
    }
    return base;
}

// Attempt `attempt` at a temporary name beside `target`, in temporaryName.
int formTemporaryName(const char* target, int attempt) {
    const char* base = baseNameOf(target);
    const int length =
        std::snprintf(temporaryName, sizeof temporaryName, "%.*s.%s.%ld.%d.tmp",
                      static_cast<int>(base - target), target, base, processId(), attempt);
    return length < 0 || static_cast<std::size_t>(length) >= sizeof temporaryName ? ENAMETOOLONG
                                                                                : 0;
}

// The folder of `target` as a path of its own, in temporaryFolder.
int formTemporaryFolder(const char* target) {
    const char* base = baseNameOf(target);
    int length = 0;
    if (base == target) {
        length = std::snprintf(temporaryFolder, sizeof temporaryFolder, ".");
    } else {
        // The separator stays where the folder is the root.
        const int folderLength = base - target > 1 ? static_cast<int>(base - target) - 1 : 1;
        length = std::snprintf(temporaryFolder, sizeof temporaryFolder, "%.*s", folderLength,
                               target);
    }
    return length < 0 || static_cast<std::size_t>(length) >= sizeof temporaryFolder ? ENAMETOOLONG
                                                                                    : 0;
}

// Closes the written temporary file, then puts it in place of `target`; a
// failure of the write (`error`), the close or the rename removes it.
int completeTemporary(int descriptor, const char* target, int error) {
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
    return EEXIST;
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
    return completeTemporary(descriptor, target, writeAll(descriptor, bytes, size));
}

// Replaces `target` by a file written whole beside it: unnamed until it is
// complete where the file system can, else named from the start.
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
    const int error = nameUnnamed(descriptor, target);
    if (error == EOPNOTSUPP) {
        closeFile(descriptor);
        return writeThroughNamedTemporary(target, bytes, size, earlierMode);
    }
    if (error != 0) {
        closeFile(descriptor);
        return error;
    }
    return completeTemporary(descriptor, target, 0);
}

int writeInPlace(const char* name, const std::uint8_t* bytes, std::size_t size) {
    errno = 0;
    const int descriptor = openInPlace(name);
    if (descriptor < 0) {
        return errno != 0 ? errno : EIO;
    }
    const int error = writeAll(descriptor, bytes, size);
    const int closed = closeFile(descriptor);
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
        return writeInPlace(name, bytes, size);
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
        return writeInPlace(name, bytes, size);
    }
    return error;
}
