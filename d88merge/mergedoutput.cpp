#include "d88merge/mergedoutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/filecalls.h"
#include "files/outputfile.h"
#include "files/temporaryname.h"
#include "files/unfinishedfile.h"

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
    replaced_ = target;
    if (existing.exists) {
        if (!existing.regular) {
            error = existing.link && !existing.identity.known
                        ? "a symbolic link that leads nowhere"
                        : "not a regular file, and never written in place";
            return false;
        }
        if (existing.link) {
            char linked[PathCapacity];
            if (const int failure = resolveLink(target.c_str(), linked, sizeof linked)) {
                error = systemReason(failure);
                return false;
            }
            replaced_ = linked;
        }
    }
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        char name[PathCapacity];
        if (const int failure =
                formTemporaryName(name, sizeof name, replaced_.c_str(), "d88merge", attempt)) {
            error = systemReason(failure);
            return false;
        }
        temporary_ = name;
        // Noted before it exists: a signal between the two removes nothing
        // that is another's, as the name holds this process's id.
        noteUnfinishedFile(temporary_.c_str(), -1);
        errno = 0;
        descriptor_ = createExclusively(temporary_.c_str());
        if (descriptor_ >= 0) {
            noteUnfinishedFile(temporary_.c_str(), descriptor_);
            if (existing.exists) {
                keepMode(descriptor_, existing.mode);
            }
            return true;
        }
        const int failure = errno != 0 ? errno : EIO;
        forgetUnfinishedFile();
        if (failure != EEXIST) {
            error = systemReason(failure);
            return false;
        }
    }
    error = systemReason(NoFreeTemporaryName);
    return false;
}

bool MergedOutputFile::write(const std::uint8_t* bytes, std::size_t size, std::string& error) {
    if (const int failure = writeAll(descriptor_, bytes, size)) {
        error = systemReason(failure);
        abandon();
        return false;
    }
    return true;
}

bool MergedOutputFile::commit(std::string& error) {
    // Closed first, so that an error the file system reports only at the
    // close (NFS) keeps the earlier file; Windows moves no open file anyway.
    int failure = closeFile(descriptor_);
    descriptor_ = -1;
    if (failure == 0) {
        failure = replaceFile(temporary_.c_str(), replaced_.c_str());
    }
    if (failure != 0) {
        removeFile(temporary_.c_str());
        error = systemReason(failure);
    }
    forgetUnfinishedFile();
    temporary_.clear();
    return failure == 0;
}

void MergedOutputFile::abandon() {
    if (descriptor_ >= 0) {
        closeFile(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        removeFile(temporary_.c_str());
        forgetUnfinishedFile();
        temporary_.clear();
    }
}

}  // namespace d88merge
