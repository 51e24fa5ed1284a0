/*
 * Builds what a run should print and leave behind, straight from the synthetic disks' own slot
 * lists. Each disk gives its recognition line, then one cutting line per file in slot order; sums
 * of expectations must follow the order of the disks in the image.
 */
#include "tests/expectedcuts.h"

#include "tests/expectedtexts.h"
#include "tools/syntheticseries.h"

std::string musicName(char letter, std::size_t position) {
    const std::string number = std::to_string(position);
    // Position 3 on disk A gives MUS103; position 10 on disk B gives MUS210.
    return std::string("MUS") + (letter == 'A' ? '1' : '2') + (position < 10 ? "0" : "") + number;
}

Expectation wholeDisk(int title, char letter) {
    Expectation e;
    e.out = expected::recognised(title, letter);
    if (letter == 'A') {
        e.out += expected::cutting("DRIVER");
        // Six sectors from R 2: 6 * 256 = 1,536 bytes.
        e.files["DRIVER"] = syntheticRun(title, letter, 0, 2, 6);
    }
    const std::vector<int>& slots = syntheticMusicSlots(title, letter);
    for (std::size_t j = 0; j < slots.size(); ++j) {
        e.out += expected::cutting(musicName(letter, j));
        e.files[musicName(letter, j)] = syntheticRun(title, letter, slots[j], 1, 16);
    }
    return e;
}

Expectation operator+(const Expectation& earlier, const Expectation& later) {
    Expectation both = earlier;
    both.out += later.out;
    for (const auto& [name, bytes] : later.files) {
        both.files[name] = bytes;
    }
    return both;
}
