// Writes the images that make an inspection or a merge work and keep the
// most per byte of input: every slot of a disk's track table points at one
// track, so that a program that walks each slot's track on its own walks
// the same records 164 times, and one that keeps each slot's records keeps
// them 164 times.
//
//   empty    one disk of 1 MB: one track of 65,535 records of no data (the
//            most records a count can say), each a 16-byte header
//   full     one disk of 2.9 MB: one track of 20,000 records of 128 bytes
//   sparse   a sparse file of 2 GiB: 64 disks of 32 MiB less 1 KiB, each
//            the track of `full` and then a hole to the disk's end
//   inside   the disk of `empty`, but each slot starts a record after the
//            last's: slot s at the track's record s, inside the track of
//            the slots before it
//   before   the disk of `empty`, each slot a record before the last's:
//            slot s at record 163 - s, so that each starts before the track
//            walked last and none is found among its records
//
// The records of a track are C 0 H 0 N 0, their R counting up from 0 and
// wrapping at 256, each repeating the track's count.
//   makehostile empty|full|sparse|inside|before IMAGE.d88

#include <cstdio>
#include <cstring>
#include <string>

#include "image/d88image.h"
#include "tools/d88writer.h"

using namespace d88;

namespace {

struct Kind {
    const char* name;
    int records;
    int dataSize;
    int disks;
    std::uint32_t diskSize;  // 0: the header and the track, nothing after
    bool staggered;          // each slot a record further into the track
    bool backwards = false;  // and the slots in the records' reverse order
};

constexpr std::uint32_t SparseDiskSize = (32u << 20) - 1024u;

constexpr Kind Kinds[] = {
    {"empty", MaxRecordsPerTrack, 0, 1, 0, false},
    {"full", 20000, 128, 1, 0, false},
    {"sparse", 20000, 128, MaxDisks, SparseDiskSize, false},
    {"inside", MaxRecordsPerTrack, 0, 1, 0, true},
    {"before", MaxRecordsPerTrack, 0, 1, 0, true, true},
};

Bytes track(const Kind& kind) {
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(kind.records) *
                  static_cast<std::size_t>(SectorHeaderSize + kind.dataSize));
    for (int i = 0; i < kind.records; ++i) {
        SectorRecord record;
        record.c = 0;
        record.h = 0;
        record.r = static_cast<std::uint8_t>(i & 0xFF);
        record.n = 0;
        record.data.assign(static_cast<std::size_t>(kind.dataSize), 0xE5);
        append(bytes, writeRecord(record, static_cast<std::size_t>(kind.records)));
    }
    return bytes;
}

Bytes header(const Kind& kind, std::uint32_t diskSize) {
    const auto step =
        kind.staggered ? static_cast<std::uint32_t>(SectorHeaderSize + kind.dataSize) : 0u;
    Bytes h(DiskHeaderSize, 0);
    const char name[] = "HOSTILE";
    std::memcpy(h.data(), name, sizeof name - 1);
    putLE32(h, diskSizeField(0), diskSize);
    for (int slot = 0; slot < TrackSlots; ++slot) {
        const int record = kind.backwards ? TrackSlots - 1 - slot : slot;
        putLE32(
            h, trackTableField(0, slot),
            static_cast<std::uint32_t>(DiskHeaderSize) + static_cast<std::uint32_t>(record) * step);
    }
    return h;
}

}  // namespace

int main(int argc, char* argv[]) {
    const Kind* kind = nullptr;
    for (const Kind& k : Kinds) {
        if (argc == 3 && std::string(argv[1]) == k.name) {
            kind = &k;
        }
    }
    if (kind == nullptr) {
        std::fprintf(stderr, "usage: %s empty|full|sparse|inside|before IMAGE.d88\n",
                     argc > 0 ? argv[0] : "makehostile");
        return 2;
    }
    const Bytes records = track(*kind);
    const std::uint32_t diskSize =
        kind->diskSize != 0 ? kind->diskSize
                            : static_cast<std::uint32_t>(DiskHeaderSize + records.size());
    const Bytes h = header(*kind, diskSize);
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    bool written = true;
    for (int disk = 0; disk < kind->disks; ++disk) {
        const long start = static_cast<long>(disk) * static_cast<long>(diskSize);
        written = std::fseek(file, start, SEEK_SET) == 0 && written;
        written = std::fwrite(h.data(), 1, h.size(), file) == h.size() && written;
        written = std::fwrite(records.data(), 1, records.size(), file) == records.size() && written;
    }
    // The last disk's hole, up to its end: a file of the disks' whole size.
    const long end = static_cast<long>(kind->disks) * static_cast<long>(diskSize);
    if (written && std::ftell(file) < end) {
        written = std::fseek(file, end - 1, SEEK_SET) == 0 && std::fputc(0, file) == 0;
    }
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("%d disks, %d records a track of %d data bytes, %ld bytes\n", kind->disks,
                kind->records, kind->dataSize, end);
    return 0;
}
