#pragma once
// A record's place in a disk: its track slot and its address (C, H, R, N),
// as the comparison and the merge report it.

#include <cstdint>

namespace d88info {

struct RecordAddress {
    std::int32_t slot = 0;
    std::int32_t c = 0;
    std::int32_t h = 0;
    std::int32_t r = 0;
    std::int32_t n = 0;
};

}  // namespace d88info
