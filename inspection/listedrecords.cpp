/*
 * Finds the run of records a track stands for by following at most two links, first to the slot it
 * is shared with and then to the slot it starts inside, and hands back a view into that slot's own
 * array, which lasts only as long as the report's records stay put.
 */
#include "inspection/listedrecords.h"

#include <algorithm>

namespace d88info {

namespace {

const TrackReport* trackOfSlot(const DiskReport& disk, std::int32_t slot) {
    const auto found = std::find_if(disk.tracks.begin(), disk.tracks.end(),
                                    [slot](const TrackReport& t) { return t.slot == slot; });
    return found != disk.tracks.end() ? &*found : nullptr;
}

}  // namespace

ListedRecords listedRecords(const DiskReport& disk, const TrackReport& track) {
    // A shared track's first slot may itself start inside another's track;
    // the track walked has its own records.
    const TrackReport* owner = track.sharedWith ? trackOfSlot(disk, *track.sharedWith) : &track;
    std::size_t from = 0;
    if (owner != nullptr && owner->inside) {
        from = static_cast<std::size_t>(owner->inside->record);
        owner = trackOfSlot(disk, owner->inside->slot);
    }
    if (owner == nullptr) {
        return ListedRecords{};
    }
    const std::vector<d88::SectorRecordInfo>* records = &owner->records;
    // Checked before the subtraction below, which is unsigned and would wrap if `from` were past
    // the end.
    if (from >= records->size()) {
        return ListedRecords{};
    }
    // With 16 records held, `from` 10 and a recordCount of 16, the run is 6 long.
    const std::size_t count =
        std::min(records->size() - from, static_cast<std::size_t>(track.recordCount));
    return ListedRecords{records->data() + from, count};
}

}  // namespace d88info
