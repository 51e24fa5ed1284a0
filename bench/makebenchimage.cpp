// Writes the benchmark's largest legitimate job: NUMBER game disks of title 2,
// alternating A and B, each on full 2D geometry (80 track slots of 16 sectors
// of 256 bytes), and beside it the manifest of where the files lie.
//   makebenchimage DISKS IMAGE.d88 MANIFEST

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/manifest.h"
#include "tools/syntheticseries.h"

namespace {

constexpr int FullTracks = 80;

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DISKS IMAGE.d88 MANIFEST\n",
                     argc > 0 ? argv[0] : "makebenchimage");
        return 2;
    }
    const int disks = std::atoi(argv[1]);
    std::FILE* image = std::fopen(argv[2], "wb");
    std::FILE* manifest = std::fopen(argv[3], "wb");
    if (image == nullptr || manifest == nullptr) {
        std::perror("makebenchimage");
        return 1;
    }
    std::size_t diskStart = 0;
    bool written = true;
    for (int k = 0; k < disks; ++k) {
        const char letter = k % 2 == 0 ? 'A' : 'B';
        DiskLayout disk = syntheticSeriesDisk(2, letter);
        for (int slot = 0; slot < FullTracks; ++slot) {
            if (disk.tracks.count(slot) == 0) {
                disk.tracks[slot] = formattedTrack(slot, SyntheticSectorsPerTrack, 1, [&](int r) {
                    return syntheticSector(2, letter, slot, r);
                });
            }
        }
        const Bytes bytes = writeDisk(disk);
        written = std::fwrite(bytes.data(), 1, bytes.size(), image) == bytes.size() && written;
        written = writeManifest(manifest, disk, diskStart, 2, letter) && written;
        diskStart += bytes.size();
    }
    if (std::fclose(image) != 0 || std::fclose(manifest) != 0 || !written) {
        std::perror("makebenchimage");
        return 1;
    }
    return 0;
}
