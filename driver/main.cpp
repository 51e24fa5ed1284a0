// tolvcut: cuts the sound driver and the music files of the series out of the
// game disks in a D88 image, into the current directory.

#include <cstdio>

#include "driver/diskwalk.h"
#include "driver/messages.h"
#include "driver/programstate.h"

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        // A program may be started with no argv[0] at all.
        const char* programName = argc > 0 && argv[0] != nullptr ? argv[0] : "tolvcut";
        std::fprintf(stderr, UsageFormat, programName);
        return Failure;
    }
    if (!image.open(argv[1])) {
        std::fputs(OpenFailureMessage, stderr);
        return Failure;
    }
    bool everyFileWritten = true;
    for (int i = 0; i < image.diskCount(); ++i) {
        if (!processDisk(i)) {
            everyFileWritten = false;
        }
    }
    return everyFileWritten ? Success : Failure;
}
