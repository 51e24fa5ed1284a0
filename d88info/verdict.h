#pragma once
// tolvcut's verdict on a disk: whether it recognises the disk, which files
// it would cut with how many bytes, and, when it does not recognise it, why.

#include <vector>

#include "d88info/report.h"
#include "image/d88image.h"

namespace d88info {

// Judges disk `disk.index` of `image` by the very calls tolvcut makes:
// series::identifyDisk, then the disk's extraction plan through readRun with
// the same arguments, writing nothing. The records listed on the disk's
// track 0 explain a label sector that is not found. A disk past the
// directory of tolvcut's reader is not read at all.
// `damage` holds the disk's damaged records, by offset: each planned file
// gets the damage of the records its run reads. `run` is the buffer the
// runs are read into, grown as they need. With `listSectors` each planned
// file lists the sectors it is cut from, and the record the reader finds for
// each.
Verdict judgeDisk(d88::D88Image& image, const DiskReport& disk,
                  const std::vector<d88::SectorRecordInfo>& trackZero,
                  const std::vector<RecordDamage>& damage, std::vector<std::uint8_t>& run,
                  bool listSectors);

}  // namespace d88info
