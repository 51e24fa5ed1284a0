#pragma once
// The merged image's file, written disk by disk as the merge goes, so that
// it is never held whole: into a new file ".OUT.<pid>.<n>.tmp" beside OUT,
// which takes OUT's name by a rename only once every byte of it is written
// and the file closed. An earlier OUT is left as it was until then, and
// replaced whole; its permission bits go to the new file. A symbolic link
// named OUT stays a link: the file it leads to is replaced so. Nothing is
// ever written in place: a folder that allows no new file, or an OUT that is
// no regular file (a directory, a device), is a failure with nothing
// written. The temporary file is removed where the write fails, and by the
// signals that end the program (files/unfinishedfile.h).

#include <cstddef>
#include <cstdint>
#include <string>

namespace d88merge {

class MergedOutputFile {
public:
    MergedOutputFile() = default;
    ~MergedOutputFile();
    MergedOutputFile(const MergedOutputFile&) = delete;
    MergedOutputFile& operator=(const MergedOutputFile&) = delete;

    // Makes the new file beside `target`. False with `error` (a phrase:
    // the system's reason) where it cannot.
    bool create(const std::string& target, std::string& error);

    // Appends `size` bytes. False with `error` where they cannot be written;
    // the new file is then removed.
    bool write(const std::uint8_t* bytes, std::size_t size, std::string& error);

    // Closes the new file and renames it over the target. False with
    // `error`, the new file removed and the earlier target left as it was.
    bool commit(std::string& error);

    // Closes and removes the new file, where it is not to be kept.
    void abandon();

private:
    int descriptor_ = -1;
    std::string temporary_;
    std::string replaced_;  // the target, or the file a link named so leads to
};

// The reason an errno gives, as the merge says it.
std::string systemReason(int error);

}  // namespace d88merge
