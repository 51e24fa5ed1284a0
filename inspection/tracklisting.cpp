/*
 * Decides how long a disk's track table is, which offsets in it lead to records, and lists the
 * records of a slot. Both trackTableOf overloads differ only in where they fetch an entry, so raw
 * header bytes and an open reader go through one rule.
 */
#include "inspection/tracklisting.h"

#include <algorithm>

namespace d88info {

namespace {

// The table whose entries `offsetOf(slot)` gives.
template <typename OffsetOf>
TrackTable findTrackTable(OffsetOf offsetOf) {
    // 0 means no track seen yet. A disk without tracks keeps it and gets the full table.
    std::uint32_t lowest = 0;
    for (std::int32_t slot = 0; slot < ShortTrackTableSlots; ++slot) {
        const std::uint32_t offset = offsetOf(slot);
        if (offset != 0 && (lowest == 0 || offset < lowest)) {
            lowest = offset;
        }
    }
    if (lowest == ShortTrackTableEnd) {
        return TrackTable{ShortTrackTableSlots, ShortTrackTableEnd};
    }
    return TrackTable{d88::TrackSlots, static_cast<std::uint32_t>(d88::DiskHeaderSize)};
}

}  // namespace

TrackTable trackTableOf(const std::uint8_t* header) {
    return findTrackTable([header](std::int32_t slot) {
        return d88::readLE32(header + d88::TrackTableOffset + slot * d88::TrackTableEntrySize);
    });
}

TrackTable trackTableOf(const d88::D88Image& reader) {
    return findTrackTable([&reader](std::int32_t slot) { return reader.trackOffsetField(slot); });
}

bool listsRecords(const TrackTable& table, std::uint32_t offset, std::uint32_t sizeField) {
    // An offset of 0 fails the first test, as headerSize is at least 672.
    return offset >= table.headerSize && offset < sizeField;
}

bool holdsDiskSize(const TrackTable& table, std::uint32_t offset, std::uint32_t sizeField) {
    return offset >= table.headerSize && offset == sizeField;
}

d88::TrackListing listTrackRecords(d88::D88Image& reader, std::int32_t slot,
                                   std::vector<d88::SectorRecordInfo>& records) {
    return listTrackRecords(reader, slot, records, d88::MaxRecordsPerTrack);
}

d88::TrackListing listTrackRecords(d88::D88Image& reader, std::int32_t slot,
                                   std::vector<d88::SectorRecordInfo>& records, std::int32_t most) {
    constexpr std::size_t UsualCapacity = 256;
    const std::int32_t limit = std::min(most, d88::MaxRecordsPerTrack);
    if (records.size() < UsualCapacity) {
        records.resize(UsualCapacity);
    }
    // Two passes at most. With a buffer of 256 and a track of 300 records, the first pass ends
    // with Capacity, the buffer grows to the limit, and the second pass returns whatever it finds.
    // With `most` at 10 the first pass is already at the limit.
    for (;;) {
        const auto capacity = std::min(static_cast<std::int32_t>(records.size()), limit);
        const d88::TrackListing listing = reader.listRecords(slot, records.data(), capacity);
        if (listing.end != d88::ListingEnd::Capacity || capacity == limit) {
            return listing;
        }
        records.resize(static_cast<std::size_t>(limit));
    }
}

}  // namespace d88info
