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
    return readRunWith(SectorAddress{track, c, h, r, n}, dst, total, nullptr);
}

std::int32_t D88Image::readRun(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                               std::int32_t n, std::uint8_t* dst, std::int32_t total,
                               RunReads& reads) {
    return readRunWith(SectorAddress{track, c, h, r, n}, dst, total, &reads);
}

std::int32_t D88Image::readRunWith(SectorAddress at, std::uint8_t* dst, std::int32_t total,
                                   RunReads* reads) {
    const std::int32_t n = at.n;
    if (n < 0 || n > MaxRunSizeCode) {
        return 0;
    }
    const std::int32_t sectorSize = SectorSizeUnit << n;
    // The run is one operation: its pieces share what it has read of the
    // image, so that each track is read from the file once for all of them.
    ReadAhead ahead = beginOperation();
    std::int32_t done = 0;
    while (done < total) {
        // Each piece is one sector read, the last one cut to what is left,
        // and walks its track from the first record.
        const std::int32_t piece = std::min(sectorSize, total - done);
        const std::int64_t pieces = (std::int64_t{total} - done + sectorSize - 1) / sectorSize;
        bool readFailed = false;
        if (readSectorWith(ahead, at, dst + done, piece, lastRecordOnTrack(at, pieces),
                           reads != nullptr ? &readFailed : nullptr) < piece) {
            return done;
        }
        done += piece;
        if (reads != nullptr && readFailed && done > reads->from) {
            ++reads->failed;
        }
        // A piece was read, so r, c and track came from a real record (bytes)
        // and a real slot: the step cannot fail.
        if (!nextRunAddress(at)) {
            return done;
        }
    }
    return done;
}

// The last record of the current track that a run at `at` with `pieces` more
// to read reaches: up to the last sector number, or counting upward from an
// R beyond it.
std::int64_t D88Image::lastRecordOnTrack(const SectorAddress& at, std::int64_t pieces) const {
    const std::int64_t last = std::int64_t{at.r} + pieces - 1;
    return at.r <= lastSectorNumber_ ? std::min<std::int64_t>(last, lastSectorNumber_) : last;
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
