#pragma once
// One window over an image file, reused from disk to disk: the inspection
// holds one disk's bytes at a time in it, never the whole file, so that its
// memory follows the largest disk (at most the window) and not the file.
//
// The window holds one stretch of the file, [start, start + length), read
// at positions. A disk begins it (beginDisk): what the window already holds
// from the disk's start on stays and moves to the front, the rest goes, and
// the disk's header is taken from the copy kept when the chain was walked.
// From there on the window is filled as the disk's walk reaches its bytes:
// a byte of the disk past what the window holds brings the next window's
// worth of the disk, up to the disk's end, so that a disk that fits is read
// once, in one piece, and a larger one in window-sized pieces, as far as
// its tracks go (and what the walk goes back for, a little at a time). A
// disk of 2 GB whose tracks are all absent costs its header.
//
// The reader (d88::D88Image) reads through the window as its source: it
// takes what the window holds, and a record or a search that runs past the
// disk's end (into the next disk, which the window will hold next) extends
// the window where it has room, so that those bytes are not read twice.
// Anything else the reader's search wants, far from the disk, it reads into
// its own walk buffer, and the window keeps the disk.
//
// The headers the chain's walk reads are kept, the first MaxDisks of them
// (the disks tolvcut's reader has in its directory), so that neither the
// reader's directory nor a disk's start reads one again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/bytesource.h"
#include "image/d88image.h"
#include "inspection/filebytes.h"

namespace d88info {

// The most of the file the window holds at a time: a 2HD disk three times
// over, and far more than any disk of the usual media.
constexpr std::size_t WindowSize = std::size_t{4} << 20;

// Bytes of the file that the window lends: valid until its next call.
struct ByteSpan {
    const std::uint8_t* bytes;
    std::size_t size;
};

class ImageWindow final : public d88::ByteSource {
public:
    explicit ImageWindow(FileBytes& file, std::size_t capacity = WindowSize);

    // The file's size, and the part of it the reader's positions reach.
    std::int64_t size() const { return size_; }
    std::int64_t reach() const { return reach_; }
    // The most one view() lends.
    std::size_t capacity() const { return capacity_; }

    // Whether a read of the file failed: what was read since is no longer
    // the file's, and the report must stop. FileBytes::failure says why.
    bool failed() const { return !file_.failure().empty(); }
    const std::string& failure() const { return file_.failure(); }

    // The disk header at `offset` (which leaves a whole header within the
    // file), for the walk of the chain: from a kept copy, else read. Null
    // when it cannot be read. Valid until the next call of header().
    const std::uint8_t* header(std::int64_t offset);

    // The bytes of the disk [start, end) come next (`end` is cut to the
    // file); `start` holds a header, which header() read.
    void beginDisk(std::int64_t start, std::int64_t end);

    // The `count` bytes at `position`, or as many of them as the file holds
    // (`count` at most the window's capacity): from what the window holds,
    // or read into it. Within the current disk a window's worth is read at
    // once. An empty span where the file holds nothing there, or a read
    // fails.
    ByteSpan view(std::int64_t position, std::size_t count);

    // The reader's source (see above).
    d88::HeldBytes held(std::int64_t position, std::size_t count) override;
    std::size_t read(std::int64_t position, std::uint8_t* dst, std::size_t count) override;

private:
    // A kept disk header, by its offset in the file.
    const std::uint8_t* keptHeader(std::int64_t offset) const;
    const std::uint8_t* keptHeaderHolding(std::int64_t position, std::size_t count,
                                          std::size_t& length) const;
    bool holds(std::int64_t position, std::size_t count) const;
    std::int64_t readingOn(std::int64_t position, std::int64_t wanted);
    // Makes the window hold [from, to), to - from at most the capacity,
    // keeping what it holds of it (and before it, while there is room).
    bool take(std::int64_t from, std::int64_t to);
    void dropBefore(std::int64_t position);

    FileBytes& file_;
    std::int64_t size_;
    std::int64_t reach_;
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> buffer_;  // allocated at its first use
    std::int64_t start_ = 0;
    std::size_t length_ = 0;
    // The disk the window serves: a miss inside it reads on; and how far
    // into it the window has read.
    std::int64_t diskStart_ = 0;
    std::int64_t diskEnd_ = 0;
    std::int64_t diskFrontier_ = 0;
    // The first MaxDisks headers of the chain, back to back, by offset; and
    // the last one read beyond them.
    std::vector<std::int64_t> keptOffsets_;
    std::vector<std::uint8_t> keptHeaders_;
    std::int64_t lastHeaderOffset_ = -1;
    std::uint8_t lastHeader_[d88::DiskHeaderSize] = {};
};

}  // namespace d88info
