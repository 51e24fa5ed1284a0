// The floor the tool is measured against: the simplest program that reads
// exactly the catalogued sectors of an image, told where they lie by the
// manifest, and writes the same files with the same standard library calls.
//   floor IMAGE.d88 MANIFEST

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IMAGE.d88 MANIFEST\n", argc > 0 ? argv[0] : "floor");
        return 2;
    }
    std::FILE* image = std::fopen(argv[1], "rb");
    std::FILE* manifest = std::fopen(argv[2], "r");
    if (image == nullptr || manifest == nullptr) {
        std::perror("floor");
        return 1;
    }
    static unsigned char buffer[0x50000];
    char line[4096];
    while (std::fgets(line, sizeof line, manifest) != nullptr) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        std::size_t filled = 0;
        long offset = 0;
        std::size_t length = 0;
        while (words >> offset >> length) {
            if (std::fseek(image, offset, SEEK_SET) != 0 ||
                std::fread(buffer + filled, 1, length, image) != length) {
                std::fprintf(stderr, "floor: short read for %s\n", name.c_str());
                return 1;
            }
            filled += length;
        }
        std::printf("cutting ... %s\n", name.c_str());
        std::FILE* out = std::fopen(name.c_str(), "wb");
        if (out == nullptr || std::fwrite(buffer, 1, filled, out) != filled ||
            std::fclose(out) != 0) {
            std::perror(name.c_str());
            return 1;
        }
    }
    std::fclose(manifest);
    std::fclose(image);
    return 0;
}
