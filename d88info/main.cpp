// d88info: shows what is in D88 disk image files, and whether and why tolvcut
// cuts files from each disk.

#include <optional>
#include <string>

#include "d88info/commandline.h"
#include "d88info/program.h"

int main(int argc, char* argv[]) {
    d88info::Options options;
    if (const std::optional<int> status = d88info::parseCommandLine(argc, argv, options)) {
        return *status;
    }
    if (!options.compare.empty()) {
        return d88info::compareFiles(options.compare[0], options.compare[1], options);
    }
    int status = d88info::Clean;
    bool printed = false;
    for (const std::string& image : options.images) {
        status = d88info::worseStatus(status, d88info::reportOnFile(image, options, printed));
    }
    return status;
}
