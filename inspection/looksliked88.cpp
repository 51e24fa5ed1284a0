#include "inspection/looksliked88.h"

#include <algorithm>
#include <cstdint>

#include "image/d88layout.h"
#include "image/littleendian.h"
#include "inspection/fieldnames.h"
#include "inspection/tracklisting.h"
#include "series/labelsector.h"

namespace d88info {

namespace {

constexpr auto HeaderSize = static_cast<std::uint32_t>(d88::DiskHeaderSize);

// The header's half of the rule, for the first disk, of whose size the file
// holds `bytesPresent`: a size field that holds at least the header (the
// file may end before the size it gives), a known media byte, and no track
// or a track that starts after the table, inside the disk and within the
// file. A dump cut short still holds its first tracks; a picture's bytes
// taken for a header, a size field of 2 GB and a table of noise, hold none
// that start within the file.
bool headerMakesSense(const std::uint8_t* header, std::int64_t bytesPresent) {
    const std::uint32_t sizeField = d88::readLE32(header + d88::DiskSizeOffset);
    if (sizeField < HeaderSize || mediaName(header[d88::MediaTypeOffset]) == nullptr) {
        return false;
    }
    const std::int64_t end = std::min<std::int64_t>(sizeField, bytesPresent);
    const TrackTable table = trackTableOf(header);
    bool anyTrack = false;
    for (int slot = 0; slot < table.slots; ++slot) {
        const std::uint32_t offset =
            d88::readLE32(header + d88::TrackTableOffset + slot * d88::TrackTableEntrySize);
        if (offset >= table.headerSize && offset < end) {
            return true;
        }
        anyTrack = anyTrack || offset != 0;
    }
    return !anyTrack;
}

// Whether tolvcut recognises a disk of the file: its reader's disks, each
// identified by the very calls tolvcut makes. The window serves them as one
// stretch from the file's start, which the inspection's walk then finds
// held: a file that fits the window is read once all the same.
bool tolvcutRecognisesADisk(ImageWindow& window, const DiskChain& chain, d88::D88Image& reader) {
    window.beginDisk(0, chain.end());
    std::uint8_t label[series::LabelSectorSize];
    for (std::int32_t index = 0; index < reader.diskCount(); ++index) {
        if (series::identifyDisk(reader, index, label).verdict ==
            series::LabelVerdict::Recognised) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool looksLikeD88(ImageWindow& window, const DiskChain& chain, d88::D88Image& reader) {
    if (chain.diskCount == 0) {
        return false;
    }
    const std::uint8_t* first = window.header(0);
    if (first == nullptr) {
        return false;  // a read failed: the window says why
    }
    return headerMakesSense(first, chain.reach) || tolvcutRecognisesADisk(window, chain, reader);
}

}  // namespace d88info
