#pragma once
// The merged image's file, written track by track as the merge goes, each
// disk's header written over its start once the disk is complete, so that
// the image is never held whole, by the safe write every program's output takes
// (files/outputfile.h): a new file without a name where the file system can
// make one, linked in as OUT only once every byte of it is written, else
// ".OUT.<pid>.<n>.tmp" beside OUT from the start, renamed over it at the end.
// An earlier OUT is left as it was until then, and replaced whole; its
// permission bits go to the new file, and one that this user may not write
// (read-only, for another than root) is refused. A symbolic link named OUT
// stays a link: the file it leads to is replaced so. Nothing is ever written
// in place: a folder that allows no new file, or an OUT that is no regular
// file (a directory, a device, a FIFO, Windows' NUL or CON), is a failure
// with nothing written. The new file is removed where the write fails, and
// by the signals that end the program (files/unfinishedfile.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/outputfile.h"

namespace d88merge {

class MergedOutputFile {
public:
    MergedOutputFile() = default;
    ~MergedOutputFile();
    MergedOutputFile(const MergedOutputFile&) = delete;
    MergedOutputFile& operator=(const MergedOutputFile&) = delete;

    // Makes the new file for `target`. False with `error` (a phrase: the
    // system's reason) where it cannot.
    bool create(const std::string& target, std::string& error);

    // Appends `size` bytes. False with `error` where they cannot be written;
    // the new file is then removed.
    bool write(const std::uint8_t* bytes, std::size_t size, std::string& error);

    // Writes `size` bytes at `offset`, over bytes written already. False
    // with `error` where they cannot be written; the new file is then
    // removed.
    bool writeAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size,
                 std::string& error);

    // Puts the complete new file in place of the target. False with
    // `error`, the new file removed and the earlier target left as it was.
    bool commit(std::string& error);

    // Closes and removes the new file, where it is not to be kept.
    void abandon();

private:
    std::string target_;
    OutputInProgress output_;
    // Every write goes to its position: where the system has no positioned
    // write, writing a header moves the file's own position back.
    std::uint64_t end_ = 0;
};

// The reason an errno gives, as the merge says it.
std::string systemReason(int error);

}  // namespace d88merge
