#pragma once
// What a run of the program prints on standard output and which files it
// leaves, for the synthetic series disks, built from the synthetic disks'
// contents independently of the program's catalogue.

#include <map>
#include <string>

#include "tools/d88writer.h"

using Files = std::map<std::string, Bytes>;

struct Expectation {
    std::string out;
    Files files;
};

// "MUS1nn" for disk A, "MUS2nn" for disk B, nn the position in the list.
std::string musicName(char letter, std::size_t position);

// A run over disk `letter` of `title` when every catalogued sector is there.
Expectation wholeDisk(int title, char letter);

// `later` run after `earlier`: the output of both, and the later file wins
// for every name that both write.
Expectation operator+(const Expectation& earlier, const Expectation& later);
