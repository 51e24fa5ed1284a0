#include "tools/manifest.h"

#include <cstring>
#include <string>
#include <vector>

#include "image/d88layout.h"
#include "tools/syntheticseries.h"

using namespace d88;

namespace {

// Where the series keeps its label: C 0, H 0, R 16 of slot 0.
constexpr int LabelSlot = 0;
constexpr int LabelR = 16;
// The driver: sectors R 2 to R 7 of slot 0.
constexpr int DriverSlot = 0;
constexpr int DriverFirstR = 2;
constexpr int DriverSectors = 6;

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

ManifestEntry entry(const std::string& name, std::size_t offset, int sectors) {
    ManifestEntry e{};
    std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
    e.offset = static_cast<std::uint32_t>(offset);
    e.sectors = static_cast<std::uint32_t>(sectors);
    e.sectorSize = SyntheticSectorSize;
    return e;
}

}  // namespace

bool writeManifest(std::FILE* manifest, const DiskLayout& disk, std::size_t diskStart, int title,
                   char letter) {
    std::vector<ManifestEntry> entries;
    ManifestEntry label = entry("", dataOffset(disk, diskStart, LabelSlot, LabelR), 1);
    label.title = title;
    label.letter = letter;
    entries.push_back(label);
    if (letter == 'A') {
        entries.push_back(
            entry("DRIVER", dataOffset(disk, diskStart, DriverSlot, DriverFirstR), DriverSectors));
    }
    const std::vector<int>& slots = syntheticMusicSlots(title, letter);
    for (std::size_t j = 0; j < slots.size(); ++j) {
        const std::string number = std::to_string(j);
        const std::string name =
            std::string("MUS") + (letter == 'A' ? '1' : '2') + (j < 10 ? "0" : "") + number;
        entries.push_back(
            entry(name, dataOffset(disk, diskStart, slots[j], 1), SyntheticSectorsPerTrack));
    }
    return std::fwrite(entries.data(), sizeof(ManifestEntry), entries.size(), manifest) ==
           entries.size();
}
