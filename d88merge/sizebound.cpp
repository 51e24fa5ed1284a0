/*
 * Steps through the headers of one input's disks, each found by adding the previous disk's size to
 * its position, and sums a guess for each from its track table. No track data is read.
 */
#include "d88merge/sizebound.h"

#include <algorithm>
#include <array>
#include <vector>

#include "image/d88image.h"
#include "inspection/tracklisting.h"

namespace d88merge {

namespace {

constexpr auto DiskSizeField = static_cast<std::size_t>(d88::DiskSizeOffset);
constexpr auto HeaderSize = static_cast<std::size_t>(d88::DiskHeaderSize);
constexpr auto TableOffset = static_cast<std::size_t>(d88::TrackTableOffset);
constexpr auto EntrySize = static_cast<std::size_t>(d88::TrackTableEntrySize);

// The guess for the disk whose header is `header`.
std::int64_t guessedDiskSize(const std::uint8_t* header) {
    const std::uint32_t size = d88::readLE32(header + DiskSizeField);
    const d88info::TrackTable table = d88info::trackTableOf(header);
    std::vector<std::uint32_t> offsets;
    for (std::int32_t slot = 0; slot < table.slots; ++slot) {
        const std::uint32_t offset =
            d88::readLE32(header + TableOffset + static_cast<std::size_t>(slot) * EntrySize);
        if (d88info::listsRecords(table, offset, size)) {
            offsets.push_back(offset);
        }
    }
    std::vector<std::uint32_t> starts = offsets;
    std::sort(starts.begin(), starts.end());
    auto guess = static_cast<std::int64_t>(HeaderSize);
    for (const std::uint32_t offset : offsets) {
        // upper_bound steps past equal offsets, so slots that share a track each count its full
        // length. Offsets 1000, 4000 and 4000 in a disk of 9000 bytes add 3000, 5000 and 5000 to
        // the header size.
        const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
        guess += (next == starts.end() ? size : *next) - offset;
    }
    return guess;
}

}  // namespace

std::int64_t guessedMergedSize(d88info::FileBytes& file, std::size_t disks) {
    std::array<std::uint8_t, HeaderSize> header{};
    std::int64_t at = 0;
    std::int64_t guess = 0;
    for (std::size_t disk = 0; disk < disks; ++disk) {
        // A header that would run past the end of the file, or cannot be read, ends the walk with
        // the sum so far.
        if (at + static_cast<std::int64_t>(header.size()) > file.size() ||
            !file.read(at, header.data(), header.size())) {
            break;
        }
        guess += guessedDiskSize(header.data());
        const std::uint32_t size = d88::readLE32(header.data() + DiskSizeField);
        // A size of 0 would leave the position on this same header and count it again for each
        // remaining disk.
        if (size == 0) {
            break;
        }
        at += size;
    }
    return guess;
}

}  // namespace d88merge
