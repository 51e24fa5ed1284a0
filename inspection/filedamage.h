#pragma once
// The damaged records a file tolvcut would cut is read from, in words.

#include <string>
#include <vector>

#include "inspection/report.h"

namespace d88info {

// "1 damaged record: slot 23 R 6 data CRC error", or for more records
// "2 damaged records: slot 23 R 6 data CRC error, deleted data; slot 23 R 7
// ...": each record once, with all its damage. Empty for no damage.
std::string damageSummary(const std::vector<RecordDamage>& damage);

}  // namespace d88info
