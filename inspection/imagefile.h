#pragma once
// An image file opened for reading at positions: the inspection reads it
// through one window (imagewindow.h), a disk at a time, so that its memory
// does not grow with the file.
//
// The file is read, not mapped: a mapped file that another program shortens
// (an emulator rewriting its disk) ends the process with a bus error at the
// first page past the new end, and the files after it would go unreported.
// Read, a file that shrinks comes up short of the size it had when it was
// opened: the read fails, and says so, and the next files are reported.
//
// A pipe or a FIFO has no positions, and tolvcut's search may look anywhere
// after a disk: its bytes are copied, as they are read, to a temporary file
// that has no name (O_TMPFILE, else tmpfile(); on Windows one deleted when
// closed), which is then read as a regular file.

#include <cstdint>
#include <cstdio>
#include <string>

#include "inspection/filebytes.h"

namespace d88info {

class ImageFile final : public FileBytes {
public:
    ImageFile() = default;
    ~ImageFile() override;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Opens the file at `path` (UTF-8 on Windows). On failure returns false
    // and says why in `error`, a phrase to follow the path in a message:
    // "cannot read: " and the system's reason, or a stream that runs past
    // what the reader addresses, or one that cannot be copied; "not read: "
    // for a device, which is no image and may never end, and for the file
    // that standard output writes to, whose report would be written into it.
    // `readAs` names what the file was to be, for the device's message:
    // "not read: a device, not an image file".
    bool open(const std::string& path, std::string& error, const char* readAs = "an image file");

    std::int64_t size() const override { return size_; }
    bool read(std::int64_t position, std::uint8_t* into, std::size_t count) override;
    const std::string& failure() const override { return failure_; }

private:
    void fail(std::string why);

    int descriptor_ = -1;        // the file's, or its copy's
    std::FILE* copy_ = nullptr;  // the copy made by tmpfile(), which owns the descriptor
    std::int64_t size_ = 0;
    std::string failure_;
};

}  // namespace d88info
