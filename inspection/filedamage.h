#pragma once
// The damaged records a file tolvcut would cut is read from, and the marked
// ones, in words.

#include <string>
#include <vector>

#include "inspection/report.h"

namespace d88info {

// "1 damaged record: slot 23 R 6 data CRC error", or for more records
// "2 damaged records: slot 23 R 6 data CRC error, size ...; slot 23 R 7
// ...": each record once, with all its damage. Empty for no damage.
std::string damageSummary(const std::vector<RecordDamage>& damage);

// The same of a file's marks: "1 marked record: slot 0 R 3 deleted data",
// "2 marked records: slot 0 R 3 deleted data; slot 0 R 7 deleted data".
// Empty for no marks.
std::string markSummary(const std::vector<RecordDamage>& marks);

}  // namespace d88info
