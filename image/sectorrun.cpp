#include <algorithm>

#include "image/d88image.h"

namespace d88 {

namespace {

// Size codes whose sector size 128 << n is still a positive 32-bit value.
constexpr std::int32_t MaxRunSizeCode = 23;

}  // namespace

std::int32_t D88Image::readRun(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                               std::int32_t n, std::uint8_t* dst, std::int32_t total) {
    if (n < 0 || n > MaxRunSizeCode) {
        return 0;
    }
    const std::int32_t sectorSize = SectorSizeUnit << n;
    std::int32_t done = 0;
    while (done < total) {
        // Each piece is one sector read, the last one cut to what is left.
        const std::int32_t piece = std::min(sectorSize, total - done);
        if (readSector(track, c, h, r, n, dst + done, piece) < piece) {
            return done;
        }
        done += piece;
        // A piece was read, so r, c and track came from a real record (bytes)
        // and a real slot: none of the steps below can overflow.
        if (r == lastSectorNumber_) {
            ++track;
            if (h == 0) {
                h = 1;
            } else {
                h = 0;
                ++c;
            }
            r = firstSectorNumber_;
        } else {
            ++r;
        }
    }
    return done;
}

}  // namespace d88
