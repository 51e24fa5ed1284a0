#pragma once
// The chain of disks of an image file, walked by the disks' headers alone
// before any disk is inspected: what a report says of the file as a whole
// before its first disk (how many disks; whether it is a D88 image at all,
// looksliked88.h, starts from the first disk's header), and what it says of
// the chain's end after its last.
//
// The chain starts at byte 0; each disk starts where the one before ends by
// its size field. It ends at the end of the file (of what the reader
// reaches of it), where fewer bytes than a disk header are left, and after
// a disk whose size field is 0, less than a header, or reaches past the end
// of the file; that disk is still a disk of the chain. Disks past tolvcut's
// 64 are disks of the chain too.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "inspection/imagewindow.h"
#include "inspection/report.h"

namespace d88info {

struct DiskChain {
    std::int64_t size = 0;   // the file's
    std::int64_t reach = 0;  // what the reader's positions reach of it
    std::size_t diskCount = 0;
    // The bytes after the last disk, when they are too few for a header:
    // where they start and how many (0: none such).
    std::int64_t trailingAt = 0;
    std::int64_t trailingBytes = 0;
    // The first disk past tolvcut's directory of MaxDisks, or -1.
    std::int64_t pastDirectoryAt = -1;
    // The last disk: its offset and the bytes of its size that the file
    // holds (-1 and 0 without a disk).
    std::int64_t lastOffset = -1;
    std::int64_t lastBytesPresent = 0;

    // Where the chain ends in the file: after the last disk's header, and
    // as far as its size field reaches; 0 without a disk.
    std::int64_t end() const;
};

// Where a disk lies in the file, as its report gives it.
struct DiskSpan {
    std::int32_t index;
    std::int64_t offset;
    std::uint32_t sizeField;
    std::int64_t bytesPresent;  // of the size, what the file holds
};

// Walks the chain through `window`, which keeps the headers it reads. A read
// that fails ends the walk (window.failed() tells).
DiskChain walkDiskChain(ImageWindow& window);

// The offset of disk `index` of the chain (below chain.diskCount), found by
// walking its headers again from the first; -1 where a read fails.
std::int64_t diskOffset(ImageWindow& window, std::size_t index);

// Where disks `first` to `first + count - 1` of the chain (within
// chain.diskCount) lie, found by walking its headers again from the first,
// as the inspection finds them: for what needs them before the disks are
// inspected (their hashes, matched as each disk is reported). False where a
// read fails (the window says why).
bool diskSpans(ImageWindow& window, const DiskChain& chain, std::size_t first, std::size_t count,
               std::vector<DiskSpan>& spans);

// The problems of the chain as a whole, in the order the inspection lists
// them after the disks': the trailing bytes, the disks past tolvcut's 64,
// the bytes beyond the reader's reach, the file without a disk.
void noteChainProblems(const DiskChain& chain, std::vector<Problem>& problems);

}  // namespace d88info
