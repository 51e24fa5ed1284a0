#pragma once
// Which track slots of a disk d88info reads as tracks, which of those it
// lists records of, and the listing itself: the one rule that the
// inspection, the chain's first look at a file and the comparison of two
// images share, so that they never disagree on which records a disk holds.
//
// The track table of a disk header has 164 entries, 0x20 to 0x2AF, and the
// first track normally starts at 688 (0x2B0), after it. Some dumping tools
// write a table of 160 entries instead, and start the first track right
// after them:
//   0x020  160x4  track table, slots 0 to 159
//   0x2A0  16     the first track's first record header, which a 164-entry
//                 table reads as slots 160 to 163: C H R N as one offset,
//                 the count, density and deleted mark as the next, and so on
// Such a table is known by the lowest nonzero offset of its first 160
// entries being 672: a 164-entry table could not start a track inside
// itself. d88info reads 160 entries there; tolvcut's reader reads 164
// whatever the table, and the inspection says what it takes from the last
// four.

#include <cstdint>
#include <vector>

#include "image/d88image.h"

namespace d88info {

// Where a 160-entry track table ends, and the first track of such a disk
// starts.
constexpr std::int32_t ShortTrackTableSlots = 160;
constexpr std::uint32_t ShortTrackTableEnd =
    d88::TrackTableOffset + ShortTrackTableSlots * d88::TrackTableEntrySize;
static_assert(ShortTrackTableEnd == 0x2A0, "a 160-entry table ends at 672");

// A disk's track table as d88info reads it.
struct TrackTable {
    std::int32_t slots;        // d88::TrackSlots, or ShortTrackTableSlots
    std::uint32_t headerSize;  // where the table ends: no track starts before
    bool isShort() const { return slots == ShortTrackTableSlots; }
};

// The table of the disk header `header` (DiskHeaderSize bytes).
TrackTable trackTableOf(const std::uint8_t* header);

// The table of `reader`'s current disk.
TrackTable trackTableOf(const d88::D88Image& reader);

// Whether d88info lists the records of a track of `table` whose offset
// field is `offset`, on a disk whose size field is `sizeField`: where the
// offset lies after the table and inside the disk. A track it does not list
// holds no records in any report or comparison.
bool listsRecords(const TrackTable& table, std::uint32_t offset, std::uint32_t sizeField);

// Whether such an offset field marks an empty slot as some writers mark
// one: with the disk's size, where no track of the disk can start, in place
// of 0. d88info takes the slot for absent; tolvcut's reader takes it for a
// track that starts at the disk's end, whose records are whatever the file
// holds after the disk.
bool holdsDiskSize(const TrackTable& table, std::uint32_t offset, std::uint32_t sizeField);

// The records of slot `slot` of `reader`'s current disk, as
// D88Image::listRecords lists them, into `records`: grown for the rare track
// that needs more than usual, never shrunk; the listing says how many of
// them are the track's.
d88::TrackListing listTrackRecords(d88::D88Image& reader, std::int32_t slot,
                                   std::vector<d88::SectorRecordInfo>& records);

// The same, listing `most` records at most: where the track holds more, the
// listing ends with ListingEnd::Capacity.
d88::TrackListing listTrackRecords(d88::D88Image& reader, std::int32_t slot,
                                   std::vector<d88::SectorRecordInfo>& records, std::int32_t most);

// The most records a buffer for listings keeps from one disk to the next:
// more than any medium's track holds (a 2HD track holds 26).
constexpr std::size_t KeptListingCapacity = 1024;

// Lets go of a buffer of listed records, or of their order, that a track of
// far more records than a medium holds has grown (a hostile image's 65,535),
// so that what one disk needed is not held while the next is read, nor
// while the other file of a comparison is.
template <typename T>
void letGoIfLarge(std::vector<T>& buffer) {
    if (buffer.capacity() > KeptListingCapacity) {
        std::vector<T>().swap(buffer);
    }
}

}  // namespace d88info
