#pragma once
// What a record's own header says of its data: the damage a file read from
// it may carry. (A repeated address is damage too, but only the whole track
// tells it.)

#include <cstdint>
#include <vector>

#include "image/d88layout.h"
#include "inspection/report.h"

namespace d88info {

// Appends the damage `record` shows, an entry a code, in the order
// SectorStatus, DeletedData, SizeMismatch: a status of a failed read, a
// deleted-data mark, a data size other than its size code's. `slot` and
// `index` (within the track's records) place it.
void addHeaderDamage(const d88::SectorRecordInfo& record, std::int32_t slot, std::int32_t index,
                     std::vector<RecordDamage>& damage);

// The largest size code whose sector size 128 << N a data size field can
// hold; the sizes of the codes above it can only mismatch.
constexpr std::int32_t LargestSizeCode = 8;
static_assert((d88::SectorSizeUnit << (LargestSizeCode + 1)) > 0xFFFF, "no data size holds N 9");

}  // namespace d88info
