#pragma once
// The bytes of one disk of the merged image, built track by track: the disk
// header (its leading bytes, write-protect and media as the input the disk's
// fields come from holds them), then each track's records back to
// back in slot order, the track table and the disk size computed from where
// they land. Every record of a track carries the track's record count, since
// tolvcut's search of a track goes by the count of the record it has just
// read: one record with another count ends the search early, or lets it run
// on past the track.
//
// Given somewhere to go (DiskSink), the bytes go there as they are made, a
// piece at a time, and the header is written over the disk's start at the
// end: a disk of 164 copies of one large track is never held in memory.
// A copy of the disk is kept besides while it stays small, for what
// inspects the merged disk afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "image/d88layout.h"

namespace d88merge {

// The disk header's bytes before the write-protect flag: the name field, its
// terminator and the reserved bytes. They are copied as they are, never
// rebuilt from the name: a name that fills its field runs on into them, and
// writers keep marks of their own in the reserved bytes.
constexpr std::size_t LeadingHeaderSize = d88::WriteProtectOffset;
using LeadingHeader = std::array<std::uint8_t, LeadingHeaderSize>;

// The most records of a disk held besides its sink: a disk of the usual
// media has a few thousand. One of more is not held, so that what is noted
// of each record for the disk held (where it came from) stays small too.
constexpr std::size_t MaxHeldRecords = 16384;

// Where a disk's bytes go as they are made: appended in order, and written
// again over bytes appended already (the header, once the disk is
// complete). Offsets are within the disk. False where they cannot be
// written.
class DiskSink {
public:
    virtual ~DiskSink() = default;
    virtual bool append(const std::uint8_t* bytes, std::size_t size) = 0;
    virtual bool writeAt(std::size_t offset, const std::uint8_t* bytes, std::size_t size) = 0;
};

class MergedDiskBytes {
public:
    // Starts a disk with these header fields, of at most `limit` bytes.
    // The limit is checked before each record grows the disk, not after the
    // disk is made: tracks that overlap in an input (every slot at one
    // offset) are written out once each, and would otherwise make a disk
    // 164 times the input's size before it was refused. Without a sink the
    // whole disk is held, and finish() gives it; with one, a copy is held
    // only while the disk is at most `kept` bytes and MaxHeldRecords
    // records.
    MergedDiskBytes(const LeadingHeader& leading, int writeProtect, int media, std::size_t limit,
                    DiskSink* sink = nullptr, std::size_t kept = 0);

    // The records that follow, up to endTrack, are slot `slot`'s. Where
    // their number is given, each record is written with it at once;
    // otherwise endTrack sets it in the disk held in memory (no sink).
    void beginTrack(std::int32_t slot, std::optional<std::size_t> records = std::nullopt);

    // Appends one record: its 16 header bytes as an input holds them, then
    // `held` bytes of its data. Where the input's file ended before the data
    // size its header gives, the record is written as it was read, its data
    // size field saying how many bytes that was: padded, it would look
    // whole, and d88info would find nothing wrong with what was never read.
    // Returns the record's offset within the disk. Nothing is added where
    // the record would take the disk past its limit: the disk is then too
    // large, and finishes empty.
    std::size_t addRecord(const std::uint8_t* header, const std::uint8_t* data, std::size_t held);

    // Ends the track: its records' counts set to how many it holds.
    void endTrack();

    // Whether a record was refused for the limit.
    bool tooLarge() const { return tooLarge_; }

    // Whether the sink refused bytes.
    bool failed() const { return failed_; }

    // Whether the disk is still being made: neither too large nor failed.
    bool going() const { return !tooLarge_ && !failed_; }

    // Whether finish() gives the whole disk: no sink, or one small enough.
    bool held() const { return held_; }

    // How many records the current track holds.
    std::size_t trackRecords() const { return trackCount_; }

    // The disk's bytes, with its size field set, the header written to the
    // sink; empty where it is too large, failed or not held.
    const std::vector<std::uint8_t>& finish();

    std::size_t size() const { return size_; }

private:
    void give(const std::uint8_t* bytes, std::size_t size);
    void release();
    void flush();

    std::array<std::uint8_t, d88::DiskHeaderSize> header_{};
    std::vector<std::uint8_t> bytes_;    // the disk held, header first, while held_
    std::vector<std::uint8_t> pending_;  // bytes not yet given to the sink
    DiskSink* sink_;
    std::size_t kept_;
    std::size_t limit_;
    std::size_t size_ = d88::DiskHeaderSize;
    std::size_t records_ = 0;
    bool held_ = true;
    bool tooLarge_ = false;
    bool failed_ = false;
    std::optional<std::size_t> declared_;    // the current track's record count, where given
    std::size_t trackCount_ = 0;             // records added to the current track
    std::vector<std::size_t> trackRecords_;  // their offsets, where no count was given
};

}  // namespace d88merge
