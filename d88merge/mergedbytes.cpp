/*
 * Builds one disk's bytes: begin a track, add its records, end it, and finish after the last. Each
 * piece goes through give, which counts it, adds it to the held copy while that is small enough,
 * and gathers it for the sink. The header is given first with its table and size unset, and
 * written over once both are known. After a record is refused for the limit or the sink fails,
 * later records are refused and finish returns nothing.
 */
#include "d88merge/mergedbytes.h"

#include <algorithm>
#include <cstring>

#include "image/d88image.h"

namespace d88merge {

namespace {

// The bytes gathered before they go to the sink in one write.
constexpr std::size_t SinkPiece = std::size_t{256} << 10;

// Low byte first: 0x1234 is stored as 34 12.
void putLE16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putLE32(std::uint8_t* at, std::uint32_t value) {
    putLE16(at, value & 0xFFFF);
    putLE16(at + 2, value >> 16);
}

}  // namespace

// Without a sink the held copy is the only result, so its bound is the limit itself.
MergedDiskBytes::MergedDiskBytes(const LeadingHeader& leading, int writeProtect, int media,
                                 std::size_t limit, DiskSink* sink, std::size_t kept)
    : sink_(sink),
      kept_(sink == nullptr ? limit : kept),
      limit_(limit),
      tooLarge_(limit < static_cast<std::size_t>(d88::DiskHeaderSize)) {
    std::copy(leading.begin(), leading.end(), header_.begin());
    header_[d88::WriteProtectOffset] = static_cast<std::uint8_t>(writeProtect);
    header_[d88::MediaTypeOffset] = static_cast<std::uint8_t>(media);
    if (tooLarge_) {
        return;
    }
    // Held up to its bound in one piece: grown by doubling, the copy would
    // take twice the bound on the way.
    if (sink_ != nullptr) {
        bytes_.reserve(kept_);
    }
    // The header's place, written again once its table is known.
    size_ = 0;
    give(header_.data(), header_.size());
}

// Swapping with an empty vector frees the memory, which clear would not; held_ is never set again,
// so the copy stays gone for this disk.
void MergedDiskBytes::release() {
    held_ = false;
    std::vector<std::uint8_t>().swap(bytes_);
}

void MergedDiskBytes::give(const std::uint8_t* bytes, std::size_t size) {
    // Counted before the test: with 900 bytes held and a bound of 1000, a piece of 200 makes 1100
    // and the whole copy is let go.
    size_ += size;
    if (held_ && size_ <= kept_) {
        bytes_.insert(bytes_.end(), bytes, bytes + size);
    } else if (held_) {
        release();
    }
    if (sink_ != nullptr) {
        pending_.insert(pending_.end(), bytes, bytes + size);
        if (pending_.size() >= SinkPiece) {
            flush();
        }
    }
}

void MergedDiskBytes::flush() {
    if (sink_ != nullptr && !failed_ && !pending_.empty() &&
        !sink_->append(pending_.data(), pending_.size())) {
        failed_ = true;
    }
    pending_.clear();
}

void MergedDiskBytes::beginTrack(std::int32_t slot, std::optional<std::size_t> records) {
    trackRecords_.clear();
    trackCount_ = 0;
    declared_ = records;
    // A track of more records than a disk held may have is let go of at
    // once, not once that many are held beside its working lists.
    if (held_ && sink_ != nullptr && records && records_ + *records > MaxHeldRecords) {
        release();
    }
    // The track starts at the disk's present size, so this must come before its records; a slot
    // never begun keeps a zero entry.
    putLE32(header_.data() + d88::TrackTableOffset +
                d88::TrackTableEntrySize * static_cast<std::size_t>(slot),
            static_cast<std::uint32_t>(size_));
}

std::size_t MergedDiskBytes::addRecord(const std::uint8_t* header, const std::uint8_t* data,
                                       std::size_t held) {
    const std::size_t offset = size_;
    const auto dataSize = static_cast<std::size_t>(d88::readLE16(header + d88::DataSizeOffset));
    const std::size_t recordSize = d88::SectorHeaderSize + dataSize;
    // size_ does not pass limit_ while the disk is going, so the subtraction cannot wrap. The room
    // asked for is that of the full data size, even where fewer bytes are held.
    if (!going() || recordSize > limit_ - size_) {
        tooLarge_ = tooLarge_ || !failed_;
        return offset;
    }
    held = std::min(held, dataSize);
    std::uint8_t written[d88::SectorHeaderSize];
    std::memcpy(written, header, sizeof written);
    // A header giving 512 with 300 bytes held is written with 300 in its size field.
    if (held < dataSize) {
        putLE16(written + d88::DataSizeOffset, static_cast<std::uint32_t>(held));
    }
    if (declared_) {
        putLE16(written + d88::SectorCountOffset, static_cast<std::uint32_t>(*declared_));
    } else {
        trackRecords_.push_back(offset);
    }
    ++records_;
    if (held_ && sink_ != nullptr && records_ > MaxHeldRecords) {
        release();
    }
    give(written, sizeof written);
    give(data, held);
    ++trackCount_;
    return offset;
}

void MergedDiskBytes::endTrack() {
    const auto count = static_cast<std::uint32_t>(trackCount_);
    for (const std::size_t offset : trackRecords_) {
        if (held_) {
            putLE16(bytes_.data() + offset + d88::SectorCountOffset, count);
        }
    }
    trackRecords_.clear();
}

const std::vector<std::uint8_t>& MergedDiskBytes::finish() {
    if (!going()) {
        std::vector<std::uint8_t>().swap(bytes_);
        pending_.clear();
        return bytes_;
    }
    putLE32(header_.data() + d88::DiskSizeOffset, static_cast<std::uint32_t>(size_));
    // The sink must have all the bytes, the first header included, before writeAt goes over the
    // start.
    flush();
    if (sink_ != nullptr && !failed_ && !sink_->writeAt(0, header_.data(), header_.size())) {
        failed_ = true;
    }
    if (failed_ || !held_) {
        std::vector<std::uint8_t>().swap(bytes_);
        return bytes_;
    }
    std::copy(header_.begin(), header_.end(), bytes_.begin());
    return bytes_;
}

}  // namespace d88merge
