// Writes the fuzzer's seed corpus: small images in the shapes the tests use,
// one file each, into the folder given.

#include <cstdio>
#include <string>

#include "tools/syntheticseries.h"

namespace {

// Disk `letter` of `title` with only its first music track and the label.
DiskLayout trimmed(int title, char letter) {
    DiskLayout disk = syntheticSeriesDisk(title, letter);
    const std::vector<int>& slots = syntheticMusicSlots(title, letter);
    for (std::size_t j = 1; j < slots.size(); ++j) {
        disk.tracks.erase(slots[j]);
    }
    return disk;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "makeseeds");
        return 2;
    }
    const std::string folder = argv[1];
    bool saved = true;
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B', 'C', 'U'}) {
            const std::string name = "disk-" + std::to_string(title) + letter + ".d88";
            saved = saveBytes(folder + "/" + name, writeDisk(trimmed(title, letter))) && saved;
        }
    }
    // Two disks back to back, the second with a track whose counts disagree.
    Bytes pair = writeDisk(trimmed(2, 'B'));
    DiskLayout odd = trimmed(1, 'A');
    for (SectorRecord& record : odd.tracks[0]) {
        record.sectorCount = 40;
    }
    append(pair, writeDisk(odd));
    saved = saveBytes(folder + "/two-disks.d88", pair) && saved;
    if (!saved) {
        std::perror(folder.c_str());
        return 1;
    }
    return 0;
}
