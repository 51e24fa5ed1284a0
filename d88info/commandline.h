#pragma once
// The command line of d88info.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace d88info {

struct Options {
    std::vector<std::string> images;
    std::optional<std::int32_t> disk;     // --disk N: only that disk
    bool tracks = false;                  // --tracks
    bool sectors = false;                 // --sectors
    bool json = false;                    // --json
    bool all = false;                     // --all: every problem on a line of its own
    std::optional<std::string> dump;      // --dump DISK:SLOT:RECORD or DISK:C:H:R:N
    bool raw = false;                     // --raw: the dumped record's data alone
    bool compare = false;                 // --compare: the two `images` compared
    bool hashes = false;                  // --hashes: size, CRC-32, MD5, SHA-1 of file, disks, cuts
    bool dat = false;                     // --dat: the images as a catalogue of verified dumps
    std::vector<std::string> matchLists;  // --match LIST...: checked against these catalogues
    std::optional<std::string> hashValues;  // --hash-values FILE: the hashes given, not computed
};

// Parses the arguments into `options`. Returns the exit status when the
// program ends here: after --help or --version (0), after a usage error (1,
// the message already on standard error).
std::optional<int> parseCommandLine(int argc, char** argv, Options& options);

}  // namespace d88info
