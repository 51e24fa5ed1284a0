#pragma once
// What a record's own header says of its data: the damage a file read from
// it may carry, and the marks it carries that are the disk's own content.
// (A repeated address is a mark too, but only the whole track tells it.)

#include <cstdint>
#include <vector>

#include "image/d88layout.h"
#include "image/recordread.h"
#include "inspection/report.h"

namespace d88info {

// Appends the damage `record` shows, by the reader's rule of a failed read
// (image/recordread.h), an entry a code, in the order SectorStatus,
// SizeMismatch: a status of a failed read, a data size other than its size
// code's. `slot` and `index` (within the track's records) place it.
void addHeaderDamage(const d88::SectorRecordInfo& record, std::int32_t slot, std::int32_t index,
                     std::vector<RecordDamage>& damage);

// Appends the mark `record` carries, placed as above: a deleted-data mark
// (DeletedData). The sector was read in full: a mark is no damage.
void addHeaderMarks(const d88::SectorRecordInfo& record, std::int32_t slot, std::int32_t index,
                    std::vector<RecordDamage>& marks);

// Whether an entry of `code` is a mark rather than damage: a deleted-data
// mark, or a repeated address (DuplicateSector).
constexpr bool isMark(ProblemCode code) {
    return code == ProblemCode::DeletedData || code == ProblemCode::DuplicateSector;
}

// The reader's (image/recordread.h), where the rule of a failed read lies.
using d88::LargestSizeCode;

}  // namespace d88info
