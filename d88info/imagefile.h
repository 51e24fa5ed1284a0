#pragma once
// A whole image file read into memory, where the reader then works on it
// without a system call per operation.
//
// The file is read, not mapped: a mapped file that another program shortens
// (an emulator rewriting its disk) ends the process with a bus error at the
// first page past the new end, and the files after it would go unreported.
// Read, the bytes are the program's own, and a file that shrinks while read
// is told apart and refused.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace d88info {

class ImageFile {
public:
    // Reads the file at `path` (UTF-8 on Windows) whole. On failure returns
    // false and says why in `error`, a phrase to follow the path in a
    // message: "cannot read: " and the system's reason (also when there is
    // not the memory to hold the file), or the file is larger than the reader
    // addresses, or it shrank while being read; "not read: " for a device,
    // which is no image and may never end, and for the file that standard
    // output writes to, whose report would be written into it.
    bool load(const std::string& path, std::string& error);

    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace d88info
