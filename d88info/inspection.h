#pragma once
// The inspection of one D88 image held in memory: the chain of disks, every
// disk's header, tracks and records, the problems found on the way, and
// tolvcut's verdict on each disk.

#include <cstddef>
#include <cstdint>
#include <string>

#include "d88info/report.h"

namespace d88info {

// The largest image the reader can address: positions are signed 32-bit.
constexpr std::size_t MaxImageSize = static_cast<std::size_t>(d88::MaxImagePosition);

// Inspects the `size` bytes at `bytes` (at most MaxImageSize), the image file
// `file`. The chain of disks starts at byte 0; each disk starts where the one
// before ends by its size field. It ends at the end of the file, where fewer
// bytes than a disk header are left, and after a disk whose size field is 0,
// less than a header, or reaches past the end of the file; that disk is still
// listed. Disks past tolvcut's 64 are listed too. `listSectors` keeps every
// sector in the report: the records of each track, and the sectors each file
// tolvcut would cut is read from. The tracks' summaries and every problem are
// there either way.
ImageReport inspectImage(const std::string& file, const std::uint8_t* bytes, std::size_t size,
                         bool listSectors);

}  // namespace d88info
