/*
 * Writes the merged image through a file in progress: create starts it, write and writeAt fill it,
 * and commit finishes it. Destroying the object calls abandon. The file functions beneath return
 * zero for success or an error number, which systemReason turns into the phrase passed back.
 */
#include "d88merge/mergedoutput.h"

#include <cerrno>
#include <cstring>

namespace d88merge {

std::string systemReason(int error) {
    return error == NoFreeTemporaryName ? "no free name for a temporary file beside it"
                                        : std::strerror(error);
}

MergedOutputFile::~MergedOutputFile() {
    abandon();
}

bool MergedOutputFile::create(const std::string& target, std::string& error) {
    const OutputTarget existing = lookUpOutputTarget(target.c_str());
    // A target that does not exist goes on to be created; one that exists must be regular. A loop
    // is told apart before a link that leads nowhere.
    if (existing.exists && !existing.regular) {
        if (existing.loop) {
            error = "a loop of symbolic links";
        } else if (existing.link && !existing.identity.known) {
            error = "a symbolic link that leads nowhere";
        } else {
            error = "not a regular file, and never written in place";
        }
        return false;
    }
    target_ = target;
    if (const int failure = startOutputFile(target_.c_str(), existing, output_)) {
        error = systemReason(failure);
        return false;
    }
    return true;
}

bool MergedOutputFile::write(const std::uint8_t* bytes, std::size_t size, std::string& error) {
    if (!writeAt(end_, bytes, size, error)) {
        return false;
    }
    // Moved only after a successful write, and not by writeAt, so a header written over earlier
    // bytes leaves the place to append unchanged.
    end_ += size;
    return true;
}

bool MergedOutputFile::writeAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size,
                               std::string& error) {
    if (const int failure = writeIntoOutputFile(output_, offset, bytes, size)) {
        error = systemReason(failure);
        return false;
    }
    return true;
}

bool MergedOutputFile::commit(std::string& error) {
    if (const int failure = finishOutputFile(output_)) {
        error = systemReason(failure);
        return false;
    }
    return true;
}

void MergedOutputFile::abandon() {
    abandonOutputFile(output_);
}

}  // namespace d88merge
