#pragma once
// The damaged records of the run a planned file is cut from, as the
// comparison shows them beside each other: one entry per record of the run
// and per problem, in the run's order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d88info/problemcodes.h"
#include "d88info/report.h"

namespace d88info {

struct RunDamage {
    std::int32_t slot;
    std::int32_t r;
    std::int32_t record;  // index within the track
    std::int64_t offset;  // file offset of the record header
    ProblemCode code;     // sector-status, deleted-data, size-mismatch, duplicate-sector
    std::int32_t status;  // the record's status byte
};

// Whether the inspection tells the damage of a run yet. Until it does,
// runDamage finds none, and the comparison claims no run to be clean.
constexpr bool RunDamageKnown = false;

// The damage of `file`'s run on `disk` of the image `image` (whose bytes
// give each record's status byte), as the inspection found it.
std::vector<RunDamage> runDamage(const DiskReport& disk, const PlannedFile& file,
                                 const std::uint8_t* image, std::size_t size);

}  // namespace d88info
