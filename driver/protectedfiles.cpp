/*
 * Records the identities of the input image and the two standard streams, so that a target can be
 * compared with them. protectFiles must run first, since both checks read what it stores.
 */
#include "driver/protectedfiles.h"

#include "driver/console.h"
#include "driver/filenames.h"
#include "driver/messages.h"

namespace {

constexpr int StandardOutput = 1;
constexpr int StandardError = 2;

struct ProtectedFiles {
    FileIdentity image;
    FileIdentity standardOutput;
    FileIdentity standardError;
};

ProtectedFiles protectedFiles;

}  // namespace

void protectFiles(const char* imagePath) {
    protectedFiles.image = identifyPath(imagePath);
    protectedFiles.standardOutput = identifyStandardStream(StandardOutput);
    protectedFiles.standardError = identifyStandardStream(StandardError);
}

bool standardStreamIsImage(const char* imagePath) {
    const bool outputIsImage = isSameFile(protectedFiles.standardOutput, protectedFiles.image);
    const bool errorIsImage = isSameFile(protectedFiles.standardError, protectedFiles.image);
    // With both streams on the image neither message is sent, as no stream is left that leads
    // elsewhere; the result is still true.
    if (outputIsImage && !errorIsImage) {
        report(OutputIsImageFormat, nameForMessages(imagePath));
    } else if (errorIsImage && !outputIsImage) {
        announce(ErrorOutputIsImageFormat, nameForMessages(imagePath));
    }
    return outputIsImage || errorIsImage;
}

// Gives a message format, or null when the target matches none of the three. The image is tested
// first, so its message wins when a stream is the image too.
const char* refusalFor(const FileIdentity& target) {
    if (isSameFile(target, protectedFiles.image)) {
        return SameAsImageFormat;
    }
    if (isSameFile(target, protectedFiles.standardOutput)) {
        return SameAsOutputFormat;
    }
    if (isSameFile(target, protectedFiles.standardError)) {
        return SameAsErrorOutputFormat;
    }
    return nullptr;
}
