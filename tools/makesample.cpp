// Writes the sample image: synthetic game disks A, B, C and the user disk of
// both titles, title 1 first, in one D88 file.

#include <cstdio>

#include "tools/syntheticseries.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.d88\n", argc > 0 ? argv[0] : "makesample");
        return 2;
    }
    Bytes image;
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B', 'C', 'U'}) {
            append(image, writeDisk(syntheticSeriesDisk(title, letter)));
        }
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
