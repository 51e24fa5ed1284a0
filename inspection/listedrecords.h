#pragma once
// The records a report lists of a track, wherever they are kept: a track
// that a lower slot names too (track-shared), or that starts inside a lower
// slot's (track-inside), has its records listed under that slot alone, so
// that a table whose 164 slots each name one track of 65,535 records keeps
// them once.

#include <cstddef>

#include "image/d88layout.h"
#include "inspection/report.h"

namespace d88info {

// A run of records another's array holds.
struct ListedRecords {
    const d88::SectorRecordInfo* first = nullptr;
    std::size_t count = 0;

    const d88::SectorRecordInfo* begin() const { return first; }
    const d88::SectorRecordInfo* end() const { return first + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const d88::SectorRecordInfo& operator[](std::size_t i) const { return first[i]; }
};

// The records `disk`'s report lists of its track `track`: none where the
// inspection kept no sectors.
ListedRecords listedRecords(const DiskReport& disk, const TrackReport& track);

}  // namespace d88info
