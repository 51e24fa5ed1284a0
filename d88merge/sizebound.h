#pragma once
// A first guess at how large the merged image of some inputs can grow,
// from their disk headers alone: whether a merge must be sized before its
// image is written, so that one that would pass D88's positions is refused
// before gigabytes of it are written and thrown away.
//
// Each slot of a merged disk keeps its own copy of its track, so that a
// table whose 164 slots name one track makes a disk 164 times that track.
// The guess takes each slot's track to run from its offset to the next
// greater offset of the table, or to the disk's end, and each input's
// tracks to add up, as a track merged from copies is at most all of them.
// A track whose records run on past the next track's start is not in the
// guess; the merge still stops at the limit as it writes.

#include <cstdint>

#include "inspection/filebytes.h"

namespace d88merge {

// The guess for one input: the `disks` disks of the chain of `file`.
std::int64_t guessedMergedSize(d88info::FileBytes& file, std::size_t disks);

}  // namespace d88merge
