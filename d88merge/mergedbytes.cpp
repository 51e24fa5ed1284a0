#include "d88merge/mergedbytes.h"

#include <algorithm>
#include <cstring>

#include "image/d88image.h"

namespace d88merge {

namespace {

void putLE16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putLE32(std::uint8_t* at, std::uint32_t value) {
    putLE16(at, value & 0xFFFF);
    putLE16(at + 2, value >> 16);
}

}  // namespace

MergedDiskBytes::MergedDiskBytes(const LeadingHeader& leading, int writeProtect, int media,
                                 std::size_t limit)
    : bytes_(d88::DiskHeaderSize, 0),
      limit_(limit),
      tooLarge_(limit < static_cast<std::size_t>(d88::DiskHeaderSize)) {
    std::copy(leading.begin(), leading.end(), bytes_.begin());
    bytes_[d88::WriteProtectOffset] = static_cast<std::uint8_t>(writeProtect);
    bytes_[d88::MediaTypeOffset] = static_cast<std::uint8_t>(media);
}

void MergedDiskBytes::beginTrack(std::int32_t slot) {
    trackRecords_.clear();
    putLE32(bytes_.data() + d88::TrackTableOffset +
                d88::TrackTableEntrySize * static_cast<std::size_t>(slot),
            static_cast<std::uint32_t>(bytes_.size()));
}

std::size_t MergedDiskBytes::addRecord(const std::uint8_t* header, const std::uint8_t* data,
                                       std::size_t held) {
    const std::size_t offset = bytes_.size();
    const auto dataSize = static_cast<std::size_t>(d88::readLE16(header + d88::DataSizeOffset));
    const std::size_t recordSize = d88::SectorHeaderSize + dataSize;
    if (tooLarge_ || recordSize > limit_ - bytes_.size()) {
        tooLarge_ = true;
        return offset;
    }
    held = std::min(held, dataSize);
    bytes_.insert(bytes_.end(), header, header + d88::SectorHeaderSize);
    bytes_.insert(bytes_.end(), data, data + held);
    if (held < dataSize) {
        putLE16(bytes_.data() + offset + d88::DataSizeOffset, static_cast<std::uint32_t>(held));
    }
    trackRecords_.push_back(offset);
    return offset;
}

void MergedDiskBytes::endTrack() {
    const auto count = static_cast<std::uint32_t>(trackRecords_.size());
    for (const std::size_t offset : trackRecords_) {
        putLE16(bytes_.data() + offset + d88::SectorCountOffset, count);
    }
    trackRecords_.clear();
}

const std::vector<std::uint8_t>& MergedDiskBytes::finish() {
    if (tooLarge_) {
        bytes_.clear();
        return bytes_;
    }
    putLE32(bytes_.data() + d88::DiskSizeOffset, static_cast<std::uint32_t>(bytes_.size()));
    return bytes_;
}

}  // namespace d88merge
