// Lists the disks of a D88 image: index, media type and name.
#include <cstdio>

#include "image/d88image.h"

int main(int argc, char* argv[]) {
    d88::D88Image image;
    if (argc != 2 || !image.open(argv[1])) {
        return 1;
    }
    for (int i = 0; i < image.diskCount(); ++i) {
        if (image.selectDisk(i)) {
            std::printf("%d %d %s\n", i, image.mediaType(), image.diskName());
        }
    }
    return 0;
}
