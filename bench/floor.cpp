// The floor the tool is measured against: the least a program can do for the
// same job when it is handed where everything lies. For each disk one seek
// and one read of its label sector; for each file one seek to its first
// sector, a read of each sector with a 16-byte seek over the record header
// between two of them, and the file opened, written and closed; the same
// lines on standard output. Plain C library calls and nothing of the C++
// runtime; the manifest (tools/manifestentry.h) is read whole, with nothing
// to parse.
//   floor IMAGE.d88 MANIFEST

#include <stdio.h>
#include <string.h>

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

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s IMAGE.d88 MANIFEST\n", argc > 0 ? argv[0] : "floor");
        return 2;
    }
    FILE* manifest = fopen(argv[2], "rb");
    if (manifest == nullptr) {
        perror(argv[2]);
        return 1;
    }
    const size_t count = fread(entries, sizeof entries[0], MaxEntries, manifest);
    fclose(manifest);
    FILE* image = fopen(argv[1], "rb");
    if (image == nullptr) {
        perror(argv[1]);
        return 1;
    }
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
        FILE* out = fopen(entry.name, "wb");
        if (out == nullptr || fwrite(buffer, 1, size, out) != size || fclose(out) != 0) {
            perror(entry.name);
            return 1;
        }
    }
    fclose(image);
    return 0;
}
