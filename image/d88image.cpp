#include "image/d88image.h"

#include <algorithm>
#include <iterator>

namespace {

// `base + distance` as a position, if it is one the reader can reach. The sum
// is formed in 64 bits, so no field from the file can make it wrap around.
bool advance(std::int32_t base, std::uint32_t distance, std::int32_t& position) {
    const std::int64_t sum = static_cast<std::int64_t>(base) + static_cast<std::int64_t>(distance);
    if (base < 0 || sum > MaxImagePosition) {
        return false;
    }
    position = static_cast<std::int32_t>(sum);
    return true;
}

// The next record of a track starts right after the data of this one.
bool stepToNextRecord(std::int32_t& position, const SectorHeader& header) {
    return advance(position, SectorHeaderSize + static_cast<std::uint32_t>(header.dataSize),
                   position);
}

// A disk size beyond reach: the disk extends over everything addressable.
std::int32_t heldDiskSize(std::uint32_t field) {
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(field, static_cast<std::uint32_t>(MaxImagePosition)));
}

// A track offset beyond reach cannot start a track in the image: absent.
std::int32_t heldTrackOffset(std::uint32_t field) {
    return field > static_cast<std::uint32_t>(MaxImagePosition) ? 0
                                                                : static_cast<std::int32_t>(field);
}

}  // namespace

D88Image::~D88Image() {
    close();
}

bool D88Image::open(const char* path) {
    if (path == nullptr) {
        close();
        return true;
    }
    close();
    forgetCurrentDisk();
    std::fill(std::begin(trackOffsets_), std::end(trackOffsets_), 0);

    imageFile_ = std::fopen(path, "rb");
    if (imageFile_ == nullptr) {
        return false;
    }
    std::setvbuf(imageFile_, streamBuffer_, _IOFBF, sizeof streamBuffer_);

    // Walk the chain of disk headers. A header the file cannot supply in full
    // ends the directory; so does a disk size that points out of reach.
    std::uint8_t header[DiskHeaderSize];
    std::int32_t nextDisk = 0;
    while (numberOfDisks_ < MaxDisks) {
        diskOffsets_[numberOfDisks_] = nextDisk;
        if (!readAt(nextDisk, header, DiskHeaderSize)) {
            break;
        }
        ++numberOfDisks_;
        if (!advance(nextDisk, readLE32(header + DiskSizeOffset), nextDisk)) {
            break;
        }
    }

    // The C library on Linux opens a directory for reading and only its reads
    // fail: a read error, as opposed to the end of the file, means the path
    // is not an image that can be read at all.
    if (std::ferror(imageFile_) != 0) {
        close();
        return false;
    }
    return true;
}

void D88Image::close() {
    if (imageFile_ != nullptr) {
        std::fclose(imageFile_);
        imageFile_ = nullptr;
    }
    numberOfDisks_ = 0;
    mediaType_ = -1;
}

void D88Image::forgetCurrentDisk() {
    currentDiskOffset_ = -1;
    mediaType_ = -1;
    currentDiskSize_ = 0;
    std::fill(std::begin(diskName_), std::end(diskName_), '\0');
}

bool D88Image::selectDisk(std::int32_t index) {
    if (imageFile_ == nullptr) {
        return false;
    }
    forgetCurrentDisk();
    if (index < 0 || index >= numberOfDisks_) {
        return false;
    }
    currentDiskOffset_ = diskOffsets_[index];
    std::uint8_t header[DiskHeaderSize];
    if (!readAt(currentDiskOffset_, header, DiskHeaderSize)) {
        return false;
    }
    for (int t = 0; t < TrackSlots; ++t) {
        trackOffsets_[t] =
            heldTrackOffset(readLE32(header + TrackTableOffset + t * TrackTableEntrySize));
    }
    mediaType_ = header[MediaTypeOffset];
    currentDiskSize_ = heldDiskSize(readLE32(header + DiskSizeOffset));
    // The name field need not hold a zero byte: copy at most its 16 bytes.
    const std::uint8_t* name = header + DiskNameOffset;
    const std::uint8_t* nameEnd = std::find(name, name + DiskNameSize, 0);
    std::copy(name, nameEnd, diskName_);
    return true;
}

void D88Image::setSectorRange(std::int32_t first, std::int32_t last) {
    firstSectorNumber_ = first;
    lastSectorNumber_ = last;
}

std::int32_t D88Image::readSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n, std::uint8_t* dst,
                                  std::int32_t capacity) {
    std::int32_t position = 0;
    if (!startTrackWalk(track, position)) {
        return 0;
    }
    // Sectors are found by address, never by position, so interleaved or
    // unordered R numbers are fine. The walk ends at the record whose index
    // is its own count - 1; records whose counts disagree keep it going
    // through whatever bytes follow, up to a count of 0 or the end of the file.
    for (std::int32_t i = 0;; ++i) {
        SectorHeader header{};
        if (!readSectorHeader(header) || header.sectorCount == 0) {
            return 0;
        }
        if (header.c == c && header.h == h && header.r == r && header.n == n) {
            const std::int32_t wanted = std::clamp(capacity, 0, header.dataSize);
            return static_cast<std::int32_t>(
                std::fread(dst, 1, static_cast<std::size_t>(wanted), imageFile_));
        }
        if (i == header.sectorCount - 1 || !skipSectorData(position, header)) {
            return 0;
        }
    }
}

std::int32_t D88Image::listSectorIds(std::int32_t track, std::uint8_t* out, std::int32_t capacity) {
    constexpr std::int32_t IdSize = 4;
    std::int32_t position = 0;
    if (!startTrackWalk(track, position)) {
        return 0;
    }
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < capacity / IdSize; ++i) {
        SectorHeader header{};
        if (!readSectorHeader(header)) {
            break;
        }
        std::uint8_t* id = out + written;
        id[0] = static_cast<std::uint8_t>(header.c);
        id[1] = static_cast<std::uint8_t>(header.h);
        id[2] = static_cast<std::uint8_t>(header.r);
        id[3] = static_cast<std::uint8_t>(header.n);
        written += IdSize;
        if (i == header.sectorCount - 1 || !skipSectorData(position, header)) {
            break;
        }
    }
    return written;
}

// Seeks to the first record of slot `track`, if the track is present, and
// sets `position` to it. An offset beyond the disk size is absent; one equal
// to it is let through, and then simply finds no record there.
bool D88Image::startTrackWalk(std::int32_t track, std::int32_t& position) {
    if (imageFile_ == nullptr || track < 0 || track >= TrackSlots) {
        return false;
    }
    const std::int32_t offset = trackOffsets_[track];
    return offset != 0 && offset <= currentDiskSize_ &&
           advance(currentDiskOffset_, static_cast<std::uint32_t>(offset), position) &&
           std::fseek(imageFile_, position, SEEK_SET) == 0;
}

// Reads the record header at the file position; the file is left at its data.
bool D88Image::readSectorHeader(SectorHeader& header) {
    std::uint8_t bytes[SectorHeaderSize];
    if (std::fread(bytes, 1, SectorHeaderSize, imageFile_) != SectorHeaderSize) {
        return false;
    }
    header = decodeSectorHeader(bytes);
    return true;
}

// Moves from the data of the record at `position` to the next record. The
// data is read and dropped rather than sought over: a seek costs a system
// call even when the bytes already stand in the stream's buffer, and a walk
// makes one per record. Fails when the next record lies out of reach or the
// file ends inside the data, where the walk would find no header anyway.
bool D88Image::skipSectorData(std::int32_t& position, const SectorHeader& header) {
    if (!stepToNextRecord(position, header)) {
        return false;
    }
    std::uint8_t discarded[1024];
    for (std::size_t left = static_cast<std::size_t>(header.dataSize); left > 0;) {
        const std::size_t chunk = std::min(left, sizeof discarded);
        if (std::fread(discarded, 1, chunk, imageFile_) != chunk) {
            return false;
        }
        left -= chunk;
    }
    return true;
}

bool D88Image::readAt(std::int32_t position, std::uint8_t* bytes, std::int32_t size) {
    const auto wanted = static_cast<std::size_t>(size);
    return std::fseek(imageFile_, position, SEEK_SET) == 0 &&
           std::fread(bytes, 1, wanted, imageFile_) == wanted;
}
