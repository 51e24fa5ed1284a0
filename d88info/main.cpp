// d88info: shows what is in D88 disk image files, and whether and why tolvcut
// cuts files from each disk.

#include <optional>
#include <string>

#include "d88info/commandline.h"
#include "d88info/program.h"
#include "files/programentry.h"
#include "files/signalsetup.h"
#include "inspection/dumpcatalogue.h"
#include "inspection/suppliedhashes.h"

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
    // Every list and the hash values are read before the first report, so
    // that one that cannot be read leaves no report said half.
    d88info::DumpCatalogue catalogue;
    d88info::SuppliedHashes supplied;
    if (!d88info::readChecks(options, catalogue, supplied)) {
        return d88info::Failure;
    }
    d88info::Checks checks;
    checks.catalogue = options.matchLists.empty() ? nullptr : &catalogue;
    checks.supplied = options.hashValues ? &supplied : nullptr;
    int status = d88info::Clean;
    d88info::Output output;
    for (const std::string& image : options.images) {
        status =
            d88info::worseStatus(status, d88info::reportOnFile(image, options, output, checks));
        if (output.failed) {
            break;  // the reports of the other files would have nowhere to go
        }
    }
    return status;
}
