#pragma once
// One disk merged from the inputs that hold it: track by track the base
// input chosen, the records paired (recordpairing.h), a copy of each chosen
// (recordchoice.h) and written (mergedbytes.h), and all of it noted for the
// report.
//
// A track's base is the input whose track has the most undamaged records
// (ties: the earliest input); the merged track has the base's records in the
// base's order, then those the base lacks. A track no input holds stays
// absent; one the base's disk of the first input lacks comes from the inputs
// that hold it, as any other.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88merge/mergedbytes.h"
#include "d88merge/mergereport.h"
#include "inspection/imagewindow.h"
#include "inspection/report.h"

namespace d88merge {

// One input as the merge of a disk reads it: the window that holds the disk
// now, and its inspection with every record listed; null where the input
// holds no disk of that index.
struct MergeSource {
    d88info::ImageWindow* window;
    const d88info::DiskReport* disk;
};

// Where a record of the merged disk came from: for the report of the files
// cut from it.
struct RecordOrigin {
    std::size_t offset;  // of its header, within the merged disk
    std::int32_t slot;
    std::int32_t r;
    std::size_t from;  // the input whose copy it is
    std::size_t base;  // the input its track is based on
    // For a record damaged in every input, the kept copy's damage as the
    // merge saw it in its input ("data cut short by the end of the file"),
    // which the merged bytes may not show; empty otherwise.
    std::string damage;
};

struct MergedDisk {
    // The whole disk, header first, where it was held (mergedbytes.h);
    // empty otherwise.
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;   // its bytes, held or not
    bool tooLarge = false;  // it would pass the limit: nothing of it is whole
    bool failed = false;    // the sink refused its bytes
    // The records of the disk held that came from another input than
    // their track's base, or whose kept copy is damaged in a way the bytes
    // may not show: what the files cut from it are told with. In the order
    // of their offsets.
    std::vector<RecordOrigin> origins;
    DiskMerge report;
};

// Merges disk `index` of `sources` (at least one of which holds it) into a
// disk of at most `limit` bytes; the merge stops at the first record past
// the limit, and the disk is then too large. Without a sink the disk is
// held in memory; with one, its bytes go there as they are made, and it is
// held besides only while it is at most `kept` bytes. The report's lists of
// records take `listRoom` entries at most; the rest are counted.
MergedDisk mergeDisk(std::int32_t index, const std::vector<MergeSource>& sources, std::size_t limit,
                     DiskSink* sink = nullptr, std::size_t kept = 0,
                     std::size_t listRoom = MaxListedRecords);

// Whether a copy of `record` in the file `window` reads is damaged, and by
// what, into `what` (for people): a failed read's status or a data size
// other than its size code's, as d88info names them, or data the file cuts
// short.
bool copyDamage(const d88::SectorRecordInfo& record, const d88info::ImageWindow& window,
                std::string& what);

}  // namespace d88merge
