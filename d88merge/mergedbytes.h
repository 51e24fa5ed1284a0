#pragma once
// The bytes of one disk of the merged image, built track by track: the disk
// header (its leading bytes, write-protect and media as the input the disk's
// fields come from holds them), then each track's records back to
// back in slot order, the track table and the disk size computed from where
// they land. Every record of a track carries the track's record count, since
// tolvcut's search of a track goes by the count of the record it has just
// read: one record with another count ends the search early, or lets it run
// on past the track.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/d88layout.h"

namespace d88merge {

// The disk header's bytes before the write-protect flag: the name field, its
// terminator and the reserved bytes. They are copied as they are, never
// rebuilt from the name: a name that fills its field runs on into them, and
// writers keep marks of their own in the reserved bytes.
constexpr std::size_t LeadingHeaderSize = d88::WriteProtectOffset;
using LeadingHeader = std::array<std::uint8_t, LeadingHeaderSize>;

class MergedDiskBytes {
public:
    // Starts a disk with these header fields, of at most `limit` bytes.
    // The limit is checked before each record grows the disk, not after the
    // disk is made: tracks that overlap in an input (every slot at one
    // offset) are written out once each, and would otherwise make a disk
    // 164 times the input's size in memory before it was refused.
    MergedDiskBytes(const LeadingHeader& leading, int writeProtect, int media, std::size_t limit);

    // The records that follow, up to endTrack, are slot `slot`'s.
    void beginTrack(std::int32_t slot);

    // Appends one record: its 16 header bytes as an input holds them, then
    // `held` bytes of its data. Where the input's file ended before the data
    // size its header gives, the record is written as it was read, its data
    // size field saying how many bytes that was: padded, it would look
    // whole, and d88info would find nothing wrong with what was never read.
    // The record count is set by endTrack. Returns the record's offset within the disk. Nothing is
    // added where the record would take the disk past its limit: the disk
    // is then too large, and finishes empty.
    std::size_t addRecord(const std::uint8_t* header, const std::uint8_t* data, std::size_t held);

    // Ends the track: its records' counts set to how many it holds.
    void endTrack();

    // Whether a record was refused for the limit.
    bool tooLarge() const { return tooLarge_; }

    // How many records the current track holds.
    std::size_t trackRecords() const { return trackRecords_.size(); }

    // The disk's bytes, with its size field set; empty where it is too
    // large.
    const std::vector<std::uint8_t>& finish();

    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t limit_;
    bool tooLarge_ = false;
    std::vector<std::size_t> trackRecords_;  // the offsets of the current track's records
};

}  // namespace d88merge
