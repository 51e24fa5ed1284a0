#include "driver/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The system's file calls, named for what they do here.
#ifdef _WIN32
using FileStatus = struct _stat;
int statusOf(const char* name, FileStatus& status) {
    return _stat(name, &status);  // Windows has no symbolic links to speak of
}
int openForWriting(const char* name) {
    return _open(name, _O_WRONLY | _O_BINARY);
}
int createExclusively(const char* name) {
    return _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int closeDescriptor(int descriptor) {
    return _close(descriptor);
}
std::FILE* streamOf(int descriptor) {
    return _fdopen(descriptor, "wb");
}
int removeFile(const char* name) {
    return _unlink(name);
}
long processId() {
    return _getpid();
}
bool isDirectorySeparator(char ch) {
    return ch == '/' || ch == '\\' || ch == ':';
}
void keepMode(int, const FileStatus&) {}

// The C library's rename does not replace an existing file on Windows.
int replaceFile(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0) {
        return 0;
    }
    switch (GetLastError()) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        default:
            return EIO;
    }
}
#else
using FileStatus = struct stat;
int statusOf(const char* name, FileStatus& status) {
    return lstat(name, &status);
}
int openForWriting(const char* name) {
    return open(name, O_WRONLY);
}
int createExclusively(const char* name) {
    return open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
}
int closeDescriptor(int descriptor) {
    return close(descriptor);
}
std::FILE* streamOf(int descriptor) {
    return fdopen(descriptor, "wb");
}
int removeFile(const char* name) {
    return unlink(name);
}
long processId() {
    return static_cast<long>(getpid());
}
bool isDirectorySeparator(char ch) {
    return ch == '/';
}
// The file that replaces an earlier one keeps its permissions, as writing
// the earlier file in place did.
void keepMode(int descriptor, const FileStatus& earlier) {
    (void)fchmod(descriptor, earlier.st_mode & 07777);
}
int replaceFile(const char* from, const char* to) {
    return std::rename(from, to) == 0 ? 0 : errno;
}
#endif

int errnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

// The temporary file of the write in progress, for the signal handler: the
// name is complete before the flag is set, and the flag is cleared before the
// name changes.
constexpr std::size_t TemporaryNameCapacity = 4096;
char temporaryName[TemporaryNameCapacity];
volatile std::sig_atomic_t temporaryExists = 0;

void removeTemporaryAndStop(int signalNumber) {
    if (temporaryExists != 0) {
        removeFile(temporaryName);
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Writes the bytes and closes the stream: 0, or the errno of the failure.
int writeAndClose(std::FILE* file, const std::uint8_t* bytes, std::size_t size) {
    errno = 0;
    int error = std::fwrite(bytes, 1, size, file) == size ? 0 : errnoOr(EIO);
    // Buffered bytes reach the disk only at close: a full disk shows here.
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) {
        error = errnoOr(EIO);
    }
    return error;
}

int writeInPlace(const char* name, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    return file == nullptr ? errnoOr(EIO) : writeAndClose(file, bytes, size);
}

// Creates ".NAME.<pid>.<n>.tmp" beside `name` and returns its descriptor, or
// -1 with `error` set.
int createTemporaryBeside(const char* name, int& error) {
    const char* base = name + std::strlen(name);
    while (base != name && !isDirectorySeparator(base[-1])) {
        --base;
    }
    const int directoryLength = static_cast<int>(base - name);
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const int length = std::snprintf(temporaryName, sizeof temporaryName, "%.*s.%s.%ld.%d.tmp",
                                         directoryLength, name, base, processId(), attempt);
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof temporaryName) {
            error = ENAMETOOLONG;
            return -1;
        }
        temporaryExists = 1;
        const int descriptor = createExclusively(temporaryName);
        if (descriptor >= 0) {
            return descriptor;
        }
        error = errnoOr(EIO);
        temporaryExists = 0;
        if (error != EEXIST) {
            return -1;
        }
    }
    return -1;
}

int writeThroughTemporary(const char* name, const std::uint8_t* bytes, std::size_t size,
                          const FileStatus* earlier) {
    int error = 0;
    const int descriptor = createTemporaryBeside(name, error);
    if (descriptor < 0) {
        return error;
    }
    if (earlier != nullptr) {
        keepMode(descriptor, *earlier);
    }
    std::FILE* file = streamOf(descriptor);
    if (file == nullptr) {
        error = errnoOr(EIO);
        closeDescriptor(descriptor);
    } else {
        error = writeAndClose(file, bytes, size);
    }
    if (error == 0) {
        error = replaceFile(temporaryName, name);
    }
    if (error != 0) {
        removeFile(temporaryName);
    }
    temporaryExists = 0;
    return error;
}

// A directory may let its files be written but refuse to have a file made
// or renamed in it: no write permission on it, or the sticky bit on a file
// of another owner. An earlier file there can only be written in place.
bool refusedByDirectory(int error) {
    return error == EACCES || error == EPERM;
}

}  // namespace

int writeOutputFile(const char* name, const std::uint8_t* bytes, std::size_t size) {
    FileStatus existing;
    const bool exists = statusOf(name, existing) == 0;
    if (exists && (existing.st_mode & S_IFMT) != S_IFREG) {
        return writeInPlace(name, bytes, size);
    }
    if (exists) {
        // Refused as opening it for writing would refuse it, for that reason.
        const int check = openForWriting(name);
        if (check < 0) {
            return errnoOr(EACCES);
        }
        closeDescriptor(check);
    }
    const int error = writeThroughTemporary(name, bytes, size, exists ? &existing : nullptr);
    if (exists && refusedByDirectory(error)) {
        return writeInPlace(name, bytes, size);
    }
    return error;
}

void removeUnfinishedFileOnSignals() {
    for (int signalNumber : {SIGINT, SIGTERM}) {
        if (std::signal(signalNumber, removeTemporaryAndStop) == SIG_IGN) {
            std::signal(signalNumber, SIG_IGN);
        }
    }
}
