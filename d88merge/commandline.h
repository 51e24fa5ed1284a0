#pragma once
// The command line of d88merge: d88merge [--json] [--match LIST]... -o OUT IMAGE IMAGE...

#include <optional>
#include <string>
#include <vector>

namespace d88merge {

struct Options {
    std::vector<std::string> images;      // two or more
    std::string output;                   // -o OUT
    bool json = false;                    // --json
    std::vector<std::string> matchLists;  // --match LIST...: the merged image checked against these
};

// Exit statuses.
constexpr int Clean = 0;     // written, no record damaged, in conflict or missing
constexpr int NotClean = 2;  // written, with some of those
constexpr int Failure = 1;   // a usage error, an input not read, no output written

// Parses the arguments into `options`. Returns the exit status when the
// program ends here: after --help or --version (0), after a usage error (1,
// the message already on standard error).
std::optional<int> parseCommandLine(int argc, char** argv, Options& options);

}  // namespace d88merge
