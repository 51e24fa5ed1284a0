// Writes the sample image: synthetic game disks A, B, C and the user disk of
// both titles, title 1 first, in one D88 file; and, when asked, the manifest
// of where its files lie (for the benchmark's floor program).
//   makesample OUTPUT.d88 [MANIFEST]

#include <cstdio>

#include "tools/manifest.h"
#include "tools/syntheticseries.h"

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.d88 [MANIFEST]\n",
                     argc > 0 ? argv[0] : "makesample");
        return 2;
    }
    std::FILE* manifest = argc == 3 ? std::fopen(argv[2], "wb") : nullptr;
    if (argc == 3 && manifest == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    Bytes image;
    bool listed = true;
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B', 'C', 'U'}) {
            const DiskLayout disk = syntheticSeriesDisk(title, letter);
            if (manifest != nullptr) {
                listed = writeManifest(manifest, disk, image.size(), title, letter) && listed;
            }
            append(image, writeDisk(disk));
        }
    }
    if (manifest != nullptr && (std::fclose(manifest) != 0 || !listed)) {
        std::perror(argv[2]);
        return 1;
    }
    if (!saveBytes(argv[1], image)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
