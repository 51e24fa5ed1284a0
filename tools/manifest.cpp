#include "tools/manifest.h"

#include <string>

#include "image/d88layout.h"
#include "tools/syntheticseries.h"

using namespace d88;

namespace {

// The file offset of the data of sector R `r` of `slot`: writeDisk stores the
// header, then the tracks in slot order, each record after the last.
std::size_t dataOffset(const DiskLayout& disk, std::size_t diskStart, int slot, int r) {
    std::size_t offset = diskStart + DiskHeaderSize;
    for (const auto& [trackSlot, records] : disk.tracks) {
        for (const SectorRecord& record : records) {
            if (trackSlot == slot && record.r == r) {
                return offset + SectorHeaderSize;
            }
            offset += SectorHeaderSize + record.data.size();
        }
    }
    return 0;
}

void listFile(std::FILE* manifest, const std::string& name, const DiskLayout& disk,
              std::size_t diskStart, int slot, int firstR, int sectors) {
    std::fprintf(manifest, "%s", name.c_str());
    for (int r = firstR; r < firstR + sectors; ++r) {
        std::fprintf(manifest, " %zu %d", dataOffset(disk, diskStart, slot, r),
                     SyntheticSectorSize);
    }
    std::fprintf(manifest, "\n");
}

}  // namespace

void writeManifest(std::FILE* manifest, const DiskLayout& disk, std::size_t diskStart, int title,
                   char letter) {
    if (letter == 'A') {
        listFile(manifest, "DRIVER", disk, diskStart, 0, 2, 6);
    }
    const std::vector<int>& slots = syntheticMusicSlots(title, letter);
    for (std::size_t j = 0; j < slots.size(); ++j) {
        const std::string number = std::to_string(j);
        const std::string name =
            std::string("MUS") + (letter == 'A' ? '1' : '2') + (j < 10 ? "0" : "") + number;
        listFile(manifest, name, disk, diskStart, slots[j], 1, SyntheticSectorsPerTrack);
    }
}
