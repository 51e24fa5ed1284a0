// d88info: shows what is in D88 disk image files, and whether and why tolvcut
// cuts files from each disk.

#include <optional>
#include <string>

#include "d88info/commandline.h"
#include "d88info/program.h"
#include "files/programentry.h"
#include "files/signalsetup.h"

int runProgram(int argc, char* argv[]) {
    // A reader that goes away is a report that cannot be written, and a
    // copy of a stream that meets the limit on the size of files a file that
    // cannot be read: each said and counted as any other.
    ignoreSignalsOfFailedWrites();
    d88info::Options options;
    if (const std::optional<int> status = d88info::parseCommandLine(argc, argv, options)) {
        return *status;
    }
    if (options.dat) {
        return d88info::catalogueFiles(options);
    }
    if (options.compare) {
        return d88info::compareFiles(options.images[0], options.images[1], options);
    }
    int status = d88info::Clean;
    d88info::Output output;
    for (const std::string& image : options.images) {
        status = d88info::worseStatus(status, d88info::reportOnFile(image, options, output));
        if (output.failed) {
            break;  // the reports of the other files would have nowhere to go
        }
    }
    return status;
}
