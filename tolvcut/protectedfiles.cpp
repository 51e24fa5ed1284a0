/*
 * Keeps the cutter from writing over its own image or the files behind its standard streams.
 * protectFiles records the three identities and must run first for each image;
 * standardStreamIsImage then compares the streams with the image, and refusalFor compares each
 * output target before it is written.
 */
#include "tolvcut/protectedfiles.h"

#include "tolvcut/console.h"
#include "tolvcut/filenames.h"
#include "tolvcut/messages.h"

namespace {

constexpr int StandardOutput = 1;
constexpr int StandardError = 2;

// A file to guard, and how to look at it again: by the image's path, or by
// the standard stream's descriptor. An identity that drifts with writes is
// taken again just before each comparison, as the target's is.
struct ProtectedFile {
    const char* path = nullptr;
    int descriptor = -1;
    FileIdentity identity;

    FileIdentity now() const {
        if (!driftsWithWrites(identity)) {
            return identity;
        }
        return path != nullptr ? identifyPath(path) : identifyStandardStream(descriptor);
    }
};

struct ProtectedFiles {
    ProtectedFile image;
    ProtectedFile standardOutput;
    ProtectedFile standardError;
};

ProtectedFiles protectedFiles;

ProtectedFile watchStream(int descriptor) {
    ProtectedFile file;
    file.descriptor = descriptor;
    file.identity = identifyStandardStream(descriptor);
    return file;
}

}  // namespace

void protectFiles(const char* imagePath) {
    // Only the pointer is kept, so the caller's string must stay alive and unchanged while this
    // image is cut.
    protectedFiles.image.path = imagePath;
    protectedFiles.image.identity = identifyPath(imagePath);
    protectedFiles.standardOutput = watchStream(StandardOutput);
    protectedFiles.standardError = watchStream(StandardError);
}

bool standardStreamIsImage(const char* imagePath) {
    const FileIdentity image = protectedFiles.image.now();
    const bool outputIsImage = isSameFile(protectedFiles.standardOutput.now(), image);
    const bool errorIsImage = isSameFile(protectedFiles.standardError.now(), image);
    // The message goes to the stream that is not the image, as text on the other would land in the
    // image. When both are, nothing is said here.
    if (outputIsImage && !errorIsImage) {
        report(OutputIsImageFormat, nameForMessages(imagePath));
    } else if (errorIsImage && !outputIsImage) {
        announce(ErrorOutputIsImageFormat, nameForMessages(imagePath));
    }
    return outputIsImage || errorIsImage;
}

// The result is a format that takes the file name, or null when the target may be written.
const char* refusalFor(const FileIdentity& target) {
    if (isSameFile(target, protectedFiles.image.now())) {
        return SameAsImageFormat;
    }
    if (isSameFile(target, protectedFiles.standardOutput.now())) {
        return SameAsOutputFormat;
    }
    if (isSameFile(target, protectedFiles.standardError.now())) {
        return SameAsErrorOutputFormat;
    }
    return nullptr;
}
