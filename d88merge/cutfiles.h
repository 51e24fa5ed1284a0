#pragma once
// What tolvcut would cut from a merged disk, and in what state: d88info's
// inspection run on the merged disk's bytes held in memory (a disk of any
// real size is held: imagemerge.h), so that the merge
// judges its result as d88info judges any image (what d88info calls damage
// in a cut file is damage here too), each file told with the sectors of its
// run that came from another input than their track's base.

#include <cstdint>
#include <vector>

#include "d88merge/diskmerge.h"

namespace d88merge {

// Fills `merged.report`'s recognition and files from the inspection of
// `merged.bytes`, the disk of index `index` in the merged image. A disk past
// the directory of tolvcut's reader (MaxDisks) is one tolvcut never reads.
void describeCutFiles(MergedDisk& merged);

}  // namespace d88merge
