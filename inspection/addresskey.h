#pragma once
// A record's address, C H R N (a byte each), as one number that orders as the
// four in turn: the key by which the comparison and the merge pair the
// records of two dumps of a track, and sort them.

#include <cstdint>

#include "image/d88layout.h"

namespace d88info {

constexpr std::uint32_t addressKey(std::int32_t c, std::int32_t h, std::int32_t r, std::int32_t n) {
    return static_cast<std::uint32_t>(c) << 24 | static_cast<std::uint32_t>(h) << 16 |
           static_cast<std::uint32_t>(r) << 8 | static_cast<std::uint32_t>(n);
}

constexpr std::uint32_t addressKey(const d88::SectorRecordInfo& record) {
    return addressKey(record.c, record.h, record.r, record.n);
}

}  // namespace d88info
