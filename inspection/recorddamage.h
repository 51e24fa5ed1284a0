#pragma once
// What a record's own header says of its data: the damage a file read from
// it may carry. (A repeated address is damage too, but only the whole track
// tells it.)

#include <cstdint>
#include <vector>

#include "image/d88layout.h"
#include "image/recordread.h"
#include "inspection/report.h"

namespace d88info {

// Appends the damage `record` shows, an entry a code, in the order
// SectorStatus, DeletedData, SizeMismatch: a status of a failed read, a
// deleted-data mark, a data size other than its size code's. `slot` and
// `index` (within the track's records) place it.
void addHeaderDamage(const d88::SectorRecordInfo& record, std::int32_t slot, std::int32_t index,
                     std::vector<RecordDamage>& damage);

// The reader's (image/recordread.h), where the rule of a failed read lies.
using d88::LargestSizeCode;

}  // namespace d88info
