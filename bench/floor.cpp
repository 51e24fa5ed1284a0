// The floor the tool is measured against: the least a program can do for the
// same job when it is handed where everything lies, and writes its files as
// safely as the tool must. For each disk one seek and one read of its label
// sector; for each file one seek to its first sector, a read of each sector
// with a 16-byte seek over the record header between two of them, and the
// file written so that no failure costs an earlier file of that name:
//
//   1. lstat the target;
//   2. when it exists, faccessat(W_OK, AT_EACCESS) that it may be written,
//      and skip the file otherwise;
//   3. open .NAME.<pid>.tmp with O_WRONLY | O_CREAT | O_EXCL, the pid read
//      once for the whole run;
//   4. fchmod it to the earlier file's mode when there is one;
//   5. one write of the bytes;
//   6. close it;
//   7. rename it over the target.
//
// With --in-place it writes each file in place instead (fopen, fwrite,
// fclose), which destroys the earlier file when a write fails: the second
// reference, whose difference from the first is the price of that guarantee.
// Either way the same lines go to standard output. Plain C library calls and
// nothing of the C++ runtime; the manifest (tools/manifestentry.h) is read
// whole, with nothing to parse.
//   floor [--in-place] IMAGE.d88 MANIFEST

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/messages.h"
#include "tools/manifestentry.h"

namespace {

constexpr size_t MaxEntries = 4096;  // 64 disks of the series need fewer than 900
constexpr long RecordHeaderSize = 16;

ManifestEntry entries[MaxEntries];
unsigned char buffer[0x50000];

bool readEntry(FILE* image, const ManifestEntry& entry) {
    if (entry.sectors == 0 || entry.sectorSize > sizeof buffer / entry.sectors ||
        fseek(image, static_cast<long>(entry.offset), SEEK_SET) != 0) {
        return false;
    }
    for (unsigned s = 0; s < entry.sectors; ++s) {
        if (s > 0 && fseek(image, RecordHeaderSize, SEEK_CUR) != 0) {
            return false;
        }
        if (fread(buffer + s * entry.sectorSize, 1, entry.sectorSize, image) != entry.sectorSize) {
            return false;
        }
    }
    return true;
}

bool writeInPlace(const char* name, size_t size) {
    FILE* out = fopen(name, "wb");
    return out != nullptr && fwrite(buffer, 1, size, out) == size && fclose(out) == 0;
}

// False on a failure; a target that may not be written is skipped, as the
// tool refuses it.
bool writeSafely(const char* name, size_t size, long pid) {
    struct stat earlier;
    const bool exists = lstat(name, &earlier) == 0;
    if (exists && faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) {
        return true;
    }
    char temporary[64];
    snprintf(temporary, sizeof temporary, ".%.*s.%ld.tmp", static_cast<int>(sizeof entries[0].name),
             name, pid);
    const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (out < 0) {
        return false;
    }
    bool written = !exists || fchmod(out, earlier.st_mode & 07777) == 0;
    written = written && write(out, buffer, size) == static_cast<ssize_t>(size);
    written = close(out) == 0 && written;
    written = written && rename(temporary, name) == 0;
    if (!written) {
        unlink(temporary);
    }
    return written;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool inPlace = argc == 4 && strcmp(argv[1], "--in-place") == 0;
    if (argc != (inPlace ? 4 : 3)) {
        fprintf(stderr, "usage: %s [--in-place] IMAGE.d88 MANIFEST\n",
                argc > 0 ? argv[0] : "floor");
        return 2;
    }
    const char* imagePath = argv[inPlace ? 2 : 1];
    const char* manifestPath = argv[inPlace ? 3 : 2];
    FILE* manifest = fopen(manifestPath, "rb");
    if (manifest == nullptr) {
        perror(manifestPath);
        return 1;
    }
    const size_t count = fread(entries, sizeof entries[0], MaxEntries, manifest);
    fclose(manifest);
    FILE* image = fopen(imagePath, "rb");
    if (image == nullptr) {
        perror(imagePath);
        return 1;
    }
    const long pid = static_cast<long>(getpid());
    for (size_t i = 0; i < count; ++i) {
        ManifestEntry& entry = entries[i];
        entry.name[sizeof entry.name - 1] = '\0';
        if (!readEntry(image, entry)) {
            fprintf(stderr, "floor: short read for entry %zu\n", i);
            return 1;
        }
        if (entry.name[0] == '\0') {
            const char* message = recognitionMessage(entry.title, static_cast<char>(entry.letter));
            if (message != nullptr) {
                fputs(message, stdout);
            }
            continue;
        }
        printf("cutting ... %s\n", entry.name);
        const size_t size = entry.sectors * entry.sectorSize;
        if (!(inPlace ? writeInPlace(entry.name, size) : writeSafely(entry.name, size, pid))) {
            perror(entry.name);
            return 1;
        }
    }
    fclose(image);
    return 0;
}
