#pragma once
// tolvcut's verdict on a disk: whether it recognises the disk, which files
// it would cut with how many bytes, and, when it does not recognise it, why.

#include <bitset>
#include <string>
#include <vector>

#include "image/d88image.h"
#include "inspection/report.h"

namespace d88info {

// The damage the inspection of a disk found: the damage and the marks of its
// listed records, by offset, and the slots where a sector search may take
// records no listing holds (its counts disagree, or the disk's end cuts its
// listing short).
struct DiskDamage {
    const std::vector<RecordDamage>& listed;
    std::bitset<d88::TrackSlots> searchLeavesListing;
};

// Judges disk `disk.index` of `image` by the very calls tolvcut makes:
// series::identifyDisk, then the disk's extraction plan through readRun with
// the same arguments, writing nothing. The records listed on the disk's
// track 0 explain a label sector that is not found. A disk past the
// directory of tolvcut's reader is not read at all.
// Each planned file gets the damage and the marks of the records its run
// reads, those `damage` lists and those a search takes past them. `run` is the buffer the
// runs are read into, grown as they need. With `listSectors` each planned
// file lists the sectors it is cut from, and the record the reader finds for
// each.
Verdict judgeDisk(d88::D88Image& image, const DiskReport& disk,
                  const std::vector<d88::SectorRecordInfo>& trackZero, const DiskDamage& damage,
                  std::vector<std::uint8_t>& run, bool listSectors);

// "title 1, game disk A", "title 2, user disk": what tolvcut announces.
std::string diskDescription(int title, char letter);

}  // namespace d88info
