#include <algorithm>
#include <limits>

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
    SectorAddress at{track, c, h, r, n};
    std::int32_t done = 0;
    while (done < total) {
        // Each piece is one sector read, the last one cut to what is left.
        const std::int32_t piece = std::min(sectorSize, total - done);
        if (readSector(at.track, at.c, at.h, at.r, at.n, dst + done, piece) < piece) {
            return done;
        }
        done += piece;
        // A piece was read, so r, c and track came from a real record (bytes)
        // and a real slot: the step cannot fail.
        if (!nextRunAddress(at)) {
            return done;
        }
    }
    return done;
}

bool D88Image::nextRunAddress(SectorAddress& address) const {
    constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
    if (address.r != lastSectorNumber_) {
        if (address.r == Largest) {
            return false;
        }
        ++address.r;
        return true;
    }
    if (address.track == Largest || (address.h != 0 && address.c == Largest)) {
        return false;
    }
    ++address.track;
    if (address.h == 0) {
        address.h = 1;
    } else {
        address.h = 0;
        ++address.c;
    }
    address.r = firstSectorNumber_;
    return true;
}

}  // namespace d88
