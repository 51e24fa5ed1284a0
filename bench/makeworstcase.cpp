// Writes the image that makes tolvcut work longest per byte of input, for the
// worst-case figure. The reader's walk of a track goes on through whatever
// follows the track until a sector count of 0, a match or the end of the file,
// and every sector read starts again at the first record of its track. So:
//
//   - 64 disk headers back to back (the most disks a file yields), each disk
//     688 bytes long. Every track the program reads starts at offset 688, the
//     disk size: the next disk's header, which the walk then reads as 43
//     records. The header bytes are chosen so that those records have data
//     size 0, a count that never ends the walk and an address never asked for.
//   - a tail of 16-byte records (data size 0, the smallest record there is),
//     with the same properties, filling the file;
//   - at the very end, the only records any walk is looking for: the label
//     sector of title 2's game disk B, and the sixteen 256-byte sectors of
//     each of its eleven music tracks.
//
// Every disk is then title 2's disk B: 1 label read and 11 x 16 piece reads,
// each of which walks from that disk's header to the end of the file. The
// program says how many record headers those walks read in all.
//   makeworstcase BYTES IMAGE.d88

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/d88layout.h"
#include "tools/syntheticseries.h"

using namespace d88;

namespace {

constexpr std::size_t Disks = MaxDisks;
constexpr std::uint32_t WalkStart = DiskHeaderSize;  // = the disk size
constexpr std::uint32_t NeverRead = 1;               // a present slot no one reads

Bytes header(const std::vector<int>& readSlots) {
    Bytes h(DiskHeaderSize, 0);
    // As a record: C 'W', H 'C' (no head is 0x43), count 0xFFFF, data size 0.
    const char name[] = "WC--\377\377CASE";
    std::memcpy(h.data(), name, sizeof name - 1);
    h[0x11] = 0xFF;       // as a record: H 0xFF
    putLE16(h, 0x14, 1);  // as a record: count 1
    putLE32(h, diskSizeField(0), DiskHeaderSize);
    for (int slot = 0; slot < TrackSlots; ++slot) {
        putLE32(h, trackTableField(0, slot), NeverRead);
    }
    putLE32(h, trackTableField(0, 0), WalkStart);
    for (int slot : readSlots) {
        putLE32(h, trackTableField(0, slot), WalkStart);
    }
    return h;
}

// A record whose count is `count`.
Bytes record(int c, int h, int r, int n, int count, Bytes data) {
    SectorRecord rec;
    rec.c = static_cast<std::uint8_t>(c);
    rec.h = static_cast<std::uint8_t>(h);
    rec.r = static_cast<std::uint8_t>(r);
    rec.n = static_cast<std::uint8_t>(n);
    rec.sectorCount = count;
    rec.data = std::move(data);
    return writeRecord(rec, 0);
}

// The record headers tolvcut reads on this image. Every disk is title 2's
// disk B; its label read and each of its music sector reads walk from the
// next disk's header (43 records) through the tail to their own record among
// the targets, which are stored in the order they are read.
unsigned long long headersWalked(std::size_t tailRecords, std::size_t targetCount) {
    constexpr std::size_t RecordsPerHeader = DiskHeaderSize / SectorHeaderSize;
    unsigned long long total = 0;
    for (std::size_t k = 0; k < Disks; ++k) {
        const std::size_t before = (Disks - 1 - k) * RecordsPerHeader + tailRecords;
        for (std::size_t target = 0; target < targetCount; ++target) {
            total += before + target + 1;
        }
    }
    return total;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BYTES IMAGE.d88\n", argc > 0 ? argv[0] : "makeworstcase");
        return 2;
    }
    const std::size_t wanted = std::strtoull(argv[1], nullptr, 10);
    const std::vector<int>& slots = syntheticMusicSlots(2, 'B');

    Bytes targets = record(0, 0, 16, 1, 1, labelSector(SyntheticTitleLabel2, 'B'));
    for (int slot : slots) {
        for (int r = 1; r <= SyntheticSectorsPerTrack; ++r) {
            append(targets, record(slot >> 1, slot & 1, r, 1, 1, syntheticSector(2, 'B', slot, r)));
        }
    }
    const std::size_t fixed = Disks * DiskHeaderSize + targets.size();
    const std::size_t tailRecords = wanted > fixed ? (wanted - fixed) / SectorHeaderSize : 0;

    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    bool written = true;
    const Bytes h = header(slots);
    for (std::size_t k = 0; k < Disks; ++k) {
        written = std::fwrite(h.data(), 1, h.size(), file) == h.size() && written;
    }
    // The first tail record is where the last disk's walks start (index 0):
    // its count is 2, so that index 0 is not its count - 1. Everywhere else
    // a count of 1 would end a walk only at index 0, where none starts.
    for (std::size_t t = 0; t < tailRecords; ++t) {
        const Bytes rec = record(0xFF, 0xFF, 0xFF, 0xFF, t == 0 ? 2 : 1, Bytes{});
        written = std::fwrite(rec.data(), 1, rec.size(), file) == rec.size() && written;
    }
    written = std::fwrite(targets.data(), 1, targets.size(), file) == targets.size() && written;
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    const std::size_t targetCount = 1 + slots.size() * SyntheticSectorsPerTrack;
    std::printf("%zu tail records, %zu bytes, %llu record headers for tolvcut to read\n",
                tailRecords, fixed + tailRecords * SectorHeaderSize,
                headersWalked(tailRecords, targetCount));
    return 0;
}
