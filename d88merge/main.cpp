// d88merge: several dumps of the same D88 disks, each damaged in other
// sectors, merged into one image, record by record.

#include <optional>

#include "d88merge/commandline.h"
#include "d88merge/program.h"
#include "files/programentry.h"
#include "files/signalsetup.h"
#include "files/unfinishedfile.h"

int runProgram(int argc, char* argv[]) {
    // A reader of the report that goes away, or a merged image that meets
    // the limit on the size of files, is an output that cannot be written.
    ignoreSignalsOfFailedWrites();
    // A signal that ends the program removes the half-written merged image.
    removeUnfinishedFileOnSignals();
    d88merge::Options options;
    if (const std::optional<int> status = d88merge::parseCommandLine(argc, argv, options)) {
        return *status;
    }
    return d88merge::mergeFiles(options);
}

