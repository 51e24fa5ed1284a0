// tolvcut: cuts the sound driver and the music files of the series out of the
// game disks in a D88 image, into the current directory.

#include <cerrno>
#include <csignal>
#include <cstring>

#include "driver/console.h"
#include "driver/diskwalk.h"
#include "driver/extraction.h"
#include "driver/messages.h"
#include "driver/outputfile.h"
#include "driver/programstate.h"

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;

// A closed pipe on standard output or a file-size limit makes a write fail,
// and that is told; neither may end the program part-way through the files.
void ignoreSignalsOfFailedWrites() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// A pipe cannot be sought, and the reader seeks before every read.
void reportReadError(const char* imagePath) {
    if (image.readError() == ESPIPE) {
        report(NotSeekableFormat, imagePath);
    } else {
        report(ReadErrorFormat, imagePath, std::strerror(image.readError()));
    }
}

// Walks the disks in stored order. A read error stops the walk where it
// happens: a device that failed once is not trusted for the rest, and the
// files cut before it are complete.
int walkDisks(const char* imagePath) {
    int status = Success;
    for (int i = 0; i < image.diskCount(); ++i) {
        const DiskResult result = processDisk(i);
        if (result == DiskResult::ReadFailed) {
            reportReadError(imagePath);
            return Failure;
        }
        if (result == DiskResult::FileNotWritten) {
            status = Failure;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        // A program may be started with no argv[0] at all.
        const char* programName = argc > 0 && argv[0] != nullptr ? argv[0] : "tolvcut";
        report(UsageFormat, programName);
        return Failure;
    }
    ignoreSignalsOfFailedWrites();
    removeUnfinishedFileOnSignals();

    const char* imagePath = argv[1];
    if (!image.open(imagePath)) {
        // On Linux a directory opens for reading and only its reads fail: it
        // is reported as a file that cannot be opened, as on any system.
        const int error = image.readError();
        if (error != 0 && error != EISDIR) {
            reportReadError(imagePath);
        } else {
            reportText(OpenFailureMessage);
        }
        return Failure;
    }
    if (image.readError() != 0) {
        reportReadError(imagePath);
        return Failure;
    }
    if (image.moreDisksFollow()) {
        report(TooManyDisksFormat, imagePath, d88::MaxDisks, d88::MaxDisks);
    }
    protectInputAndOutput(imagePath);

    int status = walkDisks(imagePath);
    const int outputError = finishStandardOutput();
    if (outputError != 0) {
        report(StandardOutputErrorFormat, std::strerror(outputError));
        status = Failure;
    }
    return status;
}
