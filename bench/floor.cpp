// The floors the tool is measured against: the least a program can do for
// the same job when it is handed where everything lies. All three read alike
// and differ only in how they write, so that what separates them is the price
// of what each write guarantees.
//
// Reading. Each piece is one pread of its records as they lie back to back:
// a disk's label sector, or a file's sectors of one track with the 16-byte
// record header between two of them. The sectors' data is then moved
// together over the headers.
//
// Writing, the floor itself: as safely as the tool writes. No failure costs
// an earlier file of the name, and nothing is left behind by one, as the file
// has no name until it is complete:
//
//   1. lstat the target;
//   2. where it exists, faccessat(W_OK, AT_EACCESS) that it may be written,
//      and skip the file otherwise;
//   3. open an unnamed file in the folder: open(".", O_WRONLY | O_TMPFILE);
//   4. fchmod it to the earlier file's mode where there is one;
//   5. one write of the bytes;
//   6. where no file has the name, linkat of /proc/self/fd/N under the name
//      itself, with no rename; else linkat under .NAME.<pid>.tmp (the pid
//      read once for the whole run) and rename that over the target;
//   7. close it.
//
// With --named it writes through a named temporary file made exclusively
// instead, as safely for the earlier file but leaving the temporary name
// behind if the process dies: lstat, faccessat as above; open .NAME.<pid>.tmp
// with O_WRONLY | O_CREAT | O_EXCL; fchmod where there is an earlier file;
// one write; close; rename over the target, whether or not a file has the
// name.
//
// With --in-place it writes each file in place (fopen, fwrite, fclose), which
// destroys the earlier file when a write fails: the reference with no
// guarantee at all.
//
// Every way the same lines go to standard output. Plain C library calls and
// nothing of the C++ runtime; the manifest (tools/manifestentry.h) is read
// whole, with nothing to parse.
//   floor [--named | --in-place] IMAGE.d88 MANIFEST

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "series/announcement.h"
#include "tools/manifestentry.h"

namespace {

constexpr size_t MaxEntries = 4096;  // 64 disks of the series need fewer than 900
constexpr size_t RecordHeaderSize = 16;

enum class WriteWay { Unnamed, Named, InPlace };

ManifestEntry entries[MaxEntries];
// The records of one piece as read, then its data moved together at the start.
unsigned char buffer[0x50000];

// Reads the data of the piece of `entry` into the start of buffer; false
// where it does not fit or the read comes up short.
bool readPiece(int image, const ManifestEntry& entry) {
    const size_t stride = static_cast<size_t>(entry.sectorSize) + RecordHeaderSize;
    if (entry.sectors == 0 || stride > sizeof buffer / entry.sectors) {
        return false;
    }
    // The last sector's data ends the piece: no header follows it.
    const size_t span = stride * entry.sectors - RecordHeaderSize;
    if (pread(image, buffer, span, static_cast<off_t>(entry.offset)) !=
        static_cast<ssize_t>(span)) {
        return false;
    }
    for (size_t s = 1; s < entry.sectors; ++s) {
        memmove(buffer + s * entry.sectorSize, buffer + s * stride, entry.sectorSize);
    }
    return true;
}

bool writeInPlace(const char* name, size_t size) {
    FILE* out = fopen(name, "wb");
    return out != nullptr && fwrite(buffer, 1, size, out) == size && fclose(out) == 0;
}

void formTemporaryName(char* temporary, size_t capacity, const char* name, long pid) {
    snprintf(temporary, capacity, ".%.*s.%ld.tmp", static_cast<int>(sizeof entries[0].name), name,
             pid);
}

// The unnamed file open on `out`, written, under `name`: directly where no
// file has the name, else through a temporary name renamed over it.
bool linkIn(int out, const char* name, bool exists, long pid) {
    char self[32];
    snprintf(self, sizeof self, "/proc/self/fd/%d", out);
    if (!exists) {
        return linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
    }
    char temporary[64];
    formTemporaryName(temporary, sizeof temporary, name, pid);
    if (linkat(AT_FDCWD, self, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW) != 0) {
        return false;
    }
    if (rename(temporary, name) != 0) {
        unlink(temporary);
        return false;
    }
    return true;
}

bool writeUnnamed(const char* name, size_t size, const struct stat* earlier, long pid) {
    const int out = open(".", O_WRONLY | O_TMPFILE, 0666);
    if (out < 0) {
        return false;
    }
    bool written = earlier == nullptr || fchmod(out, earlier->st_mode & 07777) == 0;
    written = written && write(out, buffer, size) == static_cast<ssize_t>(size);
    written = written && linkIn(out, name, earlier != nullptr, pid);
    return close(out) == 0 && written;
}

bool writeNamed(const char* name, size_t size, const struct stat* earlier, long pid) {
    char temporary[64];
    formTemporaryName(temporary, sizeof temporary, name, pid);
    const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (out < 0) {
        return false;
    }
    bool written = earlier == nullptr || fchmod(out, earlier->st_mode & 07777) == 0;
    written = written && write(out, buffer, size) == static_cast<ssize_t>(size);
    written = close(out) == 0 && written;
    written = written && rename(temporary, name) == 0;
    if (!written) {
        unlink(temporary);
    }
    return written;
}

// False on a failure; a target that may not be written is skipped, as the
// tool refuses it.
bool writeSafely(WriteWay way, const char* name, size_t size, long pid) {
    struct stat earlier;
    const bool exists = lstat(name, &earlier) == 0;
    if (exists && faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) {
        return true;
    }
    const struct stat* earlierFile = exists ? &earlier : nullptr;
    return way == WriteWay::Unnamed ? writeUnnamed(name, size, earlierFile, pid)
                                    : writeNamed(name, size, earlierFile, pid);
}

bool writeFile(WriteWay way, const char* name, size_t size, long pid) {
    return way == WriteWay::InPlace ? writeInPlace(name, size) : writeSafely(way, name, size, pid);
}

}  // namespace

int main(int argc, char* argv[]) {
    WriteWay way = WriteWay::Unnamed;
    int first = 1;
    if (argc == 4 && strcmp(argv[1], "--named") == 0) {
        way = WriteWay::Named;
        first = 2;
    } else if (argc == 4 && strcmp(argv[1], "--in-place") == 0) {
        way = WriteWay::InPlace;
        first = 2;
    }
    if (argc != first + 2) {
        fprintf(stderr, "usage: %s [--named | --in-place] IMAGE.d88 MANIFEST\n",
                argc > 0 ? argv[0] : "floor");
        return 2;
    }
    const char* imagePath = argv[first];
    const char* manifestPath = argv[first + 1];
    FILE* manifest = fopen(manifestPath, "rb");
    if (manifest == nullptr) {
        perror(manifestPath);
        return 1;
    }
    const size_t count = fread(entries, sizeof entries[0], MaxEntries, manifest);
    fclose(manifest);
    const int image = open(imagePath, O_RDONLY);
    if (image < 0) {
        perror(imagePath);
        return 1;
    }
    const long pid = static_cast<long>(getpid());
    for (size_t i = 0; i < count; ++i) {
        ManifestEntry& entry = entries[i];
        entry.name[sizeof entry.name - 1] = '\0';
        if (!readPiece(image, entry)) {
            fprintf(stderr, "floor: short read for entry %zu\n", i);
            return 1;
        }
        if (entry.name[0] == '\0') {
            const char* message =
                series::recognitionMessage(entry.title, static_cast<char>(entry.letter));
            if (message != nullptr) {
                fputs(message, stdout);
            }
            continue;
        }
        printf("cutting ... %s\n", entry.name);
        const size_t size = static_cast<size_t>(entry.sectors) * entry.sectorSize;
        if (!writeFile(way, entry.name, size, pid)) {
            perror(entry.name);
            return 1;
        }
    }
    close(image);
    return 0;
}
