// tolvcut: cuts the sound driver and the music files of the series out of the
// game disks in a D88 image, into the current directory. On Windows, started
// by Explorer with images dropped on it, each image into a folder beside it
// (tolvcut/dropmode.h).

#include <cerrno>
#include <cstring>

#include "files/signalsetup.h"
#include "files/unfinishedfile.h"
#include "tolvcut/console.h"
#include "tolvcut/diskwalk.h"
#include "tolvcut/extraction.h"
#include "tolvcut/filenames.h"
#include "tolvcut/messages.h"
#include "tolvcut/programstate.h"
#include "tolvcut/protectedfiles.h"

#ifdef _WIN32
#include "tolvcut/dropmode.h"
#include "tolvcut/launchfacts.h"
#endif

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;

// A pipe cannot be sought, and the reader seeks before every read.
void reportReadError(const char* imagePath) {
    if (image.shrank()) {
        report(ImageShrankFormat, nameForMessages(imagePath));
    } else if (image.readError() == ESPIPE) {
        report(NotSeekableFormat, nameForMessages(imagePath));
    } else {
        report(ReadErrorFormat, nameForMessages(imagePath), std::strerror(image.readError()));
    }
}

// Walks the disks in stored order. A read error stops the walk where it
// happens: a device that failed once is not trusted for the rest, and the
// files cut before it are complete.
int walkDisks(const char* imagePath) {
    int status = Success;
    for (int i = 0; i < image.diskCount(); ++i) {
        const DiskResult result = processDisk(imagePath, i);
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

// The run for one image: its files into the current directory.
int cutImage(const char* imagePath) {
    ignoreSignalsOfFailedWrites();
    removeUnfinishedFileOnSignals();

    protectFiles(imagePath);
    if (standardStreamIsImage(imagePath)) {
        // What could not go out has nowhere to be told.
        finishStandardOutput();
        return Failure;
    }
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
        report(TooManyDisksFormat, nameForMessages(imagePath), d88::MaxDisks, d88::MaxDisks);
    }

    int status = walkDisks(imagePath);
    const int outputError = finishStandardOutput();
    if (outputError != 0) {
        report(StandardOutputErrorFormat, std::strerror(outputError));
        status = Failure;
    }
    return status;
}

int run(int argc, char* argv[]) {
    if (argc != 2) {
        // A program may be started with no argv[0] at all.
        const char* programName = argc > 0 && argv[0] != nullptr ? argv[0] : "tolvcut";
        report(UsageFormat, nameForMessages(programName));
        return Failure;
    }
    return cutImage(argv[1]);
}

}  // namespace

#ifdef _WIN32
// The command line in UTF-16, so that an image of any name opens whatever the
// ANSI code page; the rest of the program takes names in UTF-8. Only the
// program's name and the image are ever used, or every image dropped on it.
int wmain(int argc, wchar_t* argv[]) {
    constexpr int Utf8Capacity = 3 * MaxWideName;  // three bytes at most for a UTF-16 unit
    static char programName[Utf8Capacity];
    static char imagePath[Utf8Capacity];
    char* arguments[] = {programName, imagePath, nullptr};
    if (argc < 1 || !argumentInUtf8(argv[0], programName, Utf8Capacity)) {
        std::strcpy(programName, "tolvcut");
    }
    if (launchModeFor(gatherLaunchFacts()) == LaunchMode::FromExplorer) {
        return cutDroppedImages(programName, argc > 1 ? argc - 1 : 0, argv + 1, cutImage);
    }
    if (argc == 2 && !argumentInUtf8(argv[1], imagePath, Utf8Capacity)) {
        imagePath[0] = '\0';
    }
    return run(argc, arguments);
}
#else
int main(int argc, char* argv[]) {
    return run(argc, argv);
}
#endif
