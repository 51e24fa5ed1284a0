#include "image/d88image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#ifdef _WIN32
#include <sys/stat.h>
#endif

#include "image/imagefileopen.h"

namespace d88 {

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
bool stepToNextRecord(std::int32_t& position, std::int32_t dataSize) {
    return advance(position, SectorHeaderSize + static_cast<std::uint32_t>(dataSize), position);
}

// The most a walk reads ahead of itself: a whole track of sixteen 256-byte
// sectors, headers and data.
constexpr std::size_t ReadAheadSize = 16 * (SectorHeaderSize + 256);

// How far a sector read reads at once when it starts its walk: to the end of
// record `r` as a track formatted in order, numbered from 1 with sectors of
// size code `n`, holds it, which is how almost every track is laid out.
// Reading farther than the walk needs is not free: every read of a run seeks
// back to the start of its track, and bytes read past the end of the
// stream's buffer make that seek fill the buffer from the file again. A guess
// that falls short costs one more read.
constexpr std::int32_t MaxGuessedSizeCode = 23;

std::size_t recordsUpTo(std::int32_t r, std::int32_t n) {
    if (r < 1 || n < 0 || n > MaxGuessedSizeCode) {
        return SectorHeaderSize;
    }
    const std::int64_t recordSize = SectorHeaderSize + (std::int64_t{SectorSizeUnit} << n);
    return static_cast<std::size_t>(
        std::min<std::int64_t>(std::int64_t{r} * recordSize, std::int64_t{ReadAheadSize}));
}

// A disk size beyond reach: the disk extends over everything addressable.
std::int32_t heldDiskSize(std::uint32_t field) {
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(field, static_cast<std::uint32_t>(MaxImagePosition)));
}

}  // namespace

// What a walk has read of the image and not used yet: a stretch of its own
// buffer for a file, or all the rest of the caller's bytes. It lives for one
// operation; nothing of it is kept for the next.
struct D88Image::ReadAhead {
    const std::uint8_t* next;
    std::size_t left;
    std::uint8_t bytes[ReadAheadSize];
};

D88Image::~D88Image() {
    close();
}

bool D88Image::open(const char* path) {
    close();
    if (path == nullptr) {
        return true;
    }
    forgetCurrentDisk();
    std::fill(std::begin(trackOffsets_), std::end(trackOffsets_), 0);
    readError_ = 0;

    imageFile_ = openImageFile(path);
    if (imageFile_ == nullptr) {
        return false;
    }
    std::setvbuf(imageFile_, streamBuffer_, _IOFBF, sizeof streamBuffer_);
#ifdef _WIN32
    // The Windows C library lets a seek on a pipe or a device pass and reads
    // on from wherever the stream is: such a file cannot be sought, as the
    // seek itself says elsewhere.
    struct _stat status;
    if (_fstat(_fileno(imageFile_), &status) == 0 && (status.st_mode & _S_IFMT) != _S_IFREG) {
        noteReadError(ESPIPE);
        return true;
    }
#endif
    buildDirectory();

    // The C library on Linux opens a directory for reading and only its reads
    // fail: a read error, as opposed to the end of the file, means the path
    // is not an image that can be read at all.
    if (std::ferror(imageFile_) != 0) {
        close();
        return false;
    }
    return true;
}

bool D88Image::openBytes(const std::uint8_t* bytes, std::size_t size) {
    close();
    forgetCurrentDisk();
    std::fill(std::begin(trackOffsets_), std::end(trackOffsets_), 0);
    readError_ = 0;
    if (bytes == nullptr && size != 0) {
        return false;
    }
    // An empty image still needs a non-null source to count as open.
    static const std::uint8_t NoBytes[1] = {};
    memory_ = bytes != nullptr ? bytes : NoBytes;
    memorySize_ = size;
    memoryPosition_ = 0;
    buildDirectory();
    return true;
}

// Walks the chain of disk headers. A header the image cannot supply in full
// ends the directory; so does a disk size that points out of reach.
void D88Image::buildDirectory() {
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
    // Where the chain went on past the last entry, see whether a disk is there.
    if (numberOfDisks_ == MaxDisks && nextDisk != diskOffsets_[MaxDisks - 1]) {
        moreDisksFollow_ = readAt(nextDisk, header, DiskHeaderSize);
    }
}

void D88Image::close() {
    if (imageFile_ != nullptr) {
        std::fclose(imageFile_);
        imageFile_ = nullptr;
    }
    memory_ = nullptr;
    memorySize_ = 0;
    numberOfDisks_ = 0;
    moreDisksFollow_ = false;
    mediaType_ = -1;
    writeProtect_ = -1;
}

void D88Image::forgetCurrentDisk() {
    currentDiskOffset_ = -1;
    mediaType_ = -1;
    writeProtect_ = -1;
    currentDiskSize_ = 0;
    diskSizeField_ = 0;
    std::fill(std::begin(nameField_), std::end(nameField_), '\0');
}

std::int32_t D88Image::diskOffset(std::int32_t index) const {
    return index >= 0 && index < numberOfDisks_ ? diskOffsets_[index] : -1;
}

bool D88Image::selectDisk(std::int32_t index) {
    if (!isOpen()) {
        return false;
    }
    if (index < 0 || index >= numberOfDisks_) {
        forgetCurrentDisk();
        return false;
    }
    return selectDiskAt(diskOffsets_[index]);
}

bool D88Image::selectDiskAt(std::int32_t offset) {
    if (!isOpen()) {
        return false;
    }
    forgetCurrentDisk();
    std::uint8_t header[DiskHeaderSize];
    if (offset < 0 || !readAt(offset, header, DiskHeaderSize)) {
        return false;
    }
    currentDiskOffset_ = offset;
    for (int t = 0; t < TrackSlots; ++t) {
        trackOffsets_[t] = readLE32(header + TrackTableOffset + t * TrackTableEntrySize);
    }
    mediaType_ = header[MediaTypeOffset];
    writeProtect_ = header[WriteProtectOffset];
    diskSizeField_ = readLE32(header + DiskSizeOffset);
    currentDiskSize_ = heldDiskSize(diskSizeField_);
    // The name field need not hold a zero byte; the byte after it is zero.
    std::memcpy(nameField_, header + DiskNameOffset, DiskNameSize);
    return true;
}

const std::uint8_t* D88Image::diskNameField() const {
    return reinterpret_cast<const std::uint8_t*>(nameField_);
}

std::uint32_t D88Image::trackOffsetField(std::int32_t track) const {
    return track >= 0 && track < TrackSlots ? trackOffsets_[track] : 0;
}

void D88Image::setSectorRange(std::int32_t first, std::int32_t last) {
    firstSectorNumber_ = first;
    lastSectorNumber_ = last;
}

std::int32_t D88Image::readSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n, std::uint8_t* dst,
                                  std::int32_t capacity) {
    ReadAhead ahead;
    const SectorSearch search = searchTrack(ahead, track, c, h, r, n, MaxImagePosition);
    if (!search.found) {
        return 0;
    }
    const std::int32_t wanted = std::clamp(capacity, 0, search.header.dataSize);
    return static_cast<std::int32_t>(takeBytes(ahead, dst, static_cast<std::size_t>(wanted)));
}

std::int32_t D88Image::findSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n) {
    ReadAhead ahead;
    const SectorSearch search = searchTrack(ahead, track, c, h, r, n, MaxImagePosition);
    return search.found ? search.position : -1;
}

std::int32_t D88Image::searchLength(std::int32_t track, std::int32_t limit) {
    // No record carries a cylinder of -1: the search never matches.
    ReadAhead ahead;
    return searchTrack(ahead, track, -1, 0, 0, 0, limit).compared;
}

// Sectors are found by address, never by position, so interleaved or
// unordered R numbers are fine. The walk ends at the record whose index is
// its own count - 1; records whose counts disagree keep it going through
// whatever bytes follow, up to a count of 0 or the end of the file. On a
// match `ahead` stands at the record's data.
D88Image::SectorSearch D88Image::searchTrack(ReadAhead& ahead, std::int32_t track, std::int32_t c,
                                             std::int32_t h, std::int32_t r, std::int32_t n,
                                             std::int32_t limit) {
    SectorSearch search{false, 0, SectorHeader{}, 0};
    if (!startTrackWalk(track, search.position)) {
        return search;
    }
    startReadAhead(ahead, recordsUpTo(r, n));
    std::size_t dataBefore = 0;
    for (std::int32_t i = 0; i < limit; ++i) {
        SectorHeader& header = search.header;
        if (!readSectorHeader(ahead, dataBefore, header)) {
            return search;
        }
        const SearchStep step = searchStep(i, header.sectorCount);
        if (step == SearchStep::StopBefore) {
            return search;
        }
        ++search.compared;
        if (header.c == c && header.h == h && header.r == r && header.n == n) {
            search.found = true;
            return search;
        }
        if (step == SearchStep::CompareAndStop ||
            !stepToNextRecord(search.position, header.dataSize)) {
            return search;
        }
        dataBefore = static_cast<std::size_t>(header.dataSize);
    }
    return search;
}

std::int32_t D88Image::listSectorIds(std::int32_t track, std::uint8_t* out, std::int32_t capacity) {
    constexpr std::int32_t IdSize = 4;
    std::int32_t position = 0;
    if (!startTrackWalk(track, position)) {
        return 0;
    }
    ReadAhead ahead;
    startReadAhead(ahead, 0);
    std::int32_t written = 0;
    std::size_t dataBefore = 0;
    for (std::int32_t i = 0; i < capacity / IdSize; ++i) {
        SectorHeader header{};
        if (!readSectorHeader(ahead, dataBefore, header)) {
            break;
        }
        std::uint8_t* id = out + written;
        id[0] = static_cast<std::uint8_t>(header.c);
        id[1] = static_cast<std::uint8_t>(header.h);
        id[2] = static_cast<std::uint8_t>(header.r);
        id[3] = static_cast<std::uint8_t>(header.n);
        written += IdSize;
        if (i == header.sectorCount - 1 || !stepToNextRecord(position, header.dataSize)) {
            break;
        }
        dataBefore = static_cast<std::size_t>(header.dataSize);
    }
    return written;
}

TrackListing D88Image::listRecords(std::int32_t track, SectorRecordInfo* out,
                                   std::int32_t capacity) {
    TrackListing listing{0, ListingEnd::Complete, 0, false};
    std::int32_t position = 0;
    if (!startTrackWalk(track, position)) {
        listing.end = ListingEnd::Absent;
        return listing;
    }
    const std::int64_t diskEnd =
        static_cast<std::int64_t>(currentDiskOffset_) + static_cast<std::int64_t>(currentDiskSize_);
    ReadAhead ahead;
    startReadAhead(ahead, 0);
    std::size_t dataBefore = 0;
    // The first record says how many the track holds; until it is read, one.
    std::int32_t expected = 1;
    for (std::int32_t i = 0; i < expected; ++i) {
        if (static_cast<std::int64_t>(position) + SectorHeaderSize > diskEnd) {
            listing.end = ListingEnd::DiskEnd;
            break;
        }
        if (i >= capacity) {
            listing.end = ListingEnd::Capacity;
            break;
        }
        const std::uint8_t* bytes = readAheadBytes(ahead, dataBefore, SectorHeaderSize);
        if (bytes == nullptr) {
            listing.end = ListingEnd::FileEnd;
            break;
        }
        const SectorRecordInfo record = decodeSectorRecordInfo(bytes, position);
        if (!listing.searchEnds) {
            const SearchStep step = searchStep(i, record.sectorCount);
            listing.searched += step == SearchStep::StopBefore ? 0 : 1;
            listing.searchEnds = step != SearchStep::CompareAndGoOn;
        }
        if (i == 0) {
            expected = record.sectorCount;
            if (expected == 0) {
                break;  // an empty track
            }
        }
        out[listing.records++] = record;
        if (i + 1 == expected) {
            break;
        }
        if (!stepToNextRecord(position, record.dataSize) ||
            static_cast<std::int64_t>(position) > diskEnd) {
            listing.end = ListingEnd::DiskEnd;
            break;
        }
        dataBefore = static_cast<std::size_t>(record.dataSize);
    }
    return listing;
}

// Seeks to the first record of slot `track`, if the track is present, and
// sets `position` to it. An offset beyond the disk size is absent, and so is
// one of 2^31 or more. An offset equal to the disk size is let through: the
// walk then reads whatever the file holds there, the next disk's header when
// one follows, as records.
bool D88Image::startTrackWalk(std::int32_t track, std::int32_t& position) {
    if (!isOpen() || track < 0 || track >= TrackSlots) {
        return false;
    }
    const std::uint32_t offset = trackOffsets_[track];
    return offset != 0 && offset <= static_cast<std::uint32_t>(currentDiskSize_) &&
           advance(currentDiskOffset_, offset, position) && seekTo(position);
}

// Reads the first `count` bytes (at most ReadAheadSize) from the position
// the walk has sought.
void D88Image::startReadAhead(ReadAhead& ahead, std::size_t count) {
    ahead.next = ahead.bytes;
    if (imageFile_ == nullptr) {
        const std::size_t position = std::min(memoryPosition_, memorySize_);
        ahead.next = memory_ + position;
        ahead.left = memorySize_ - position;
        memoryPosition_ = memorySize_;
        return;
    }
    ahead.left = readBytes(ahead.bytes, count);
}

// Steps over `skip` bytes and returns the `count` bytes after them (at most
// ReadAheadSize), or null when the image ends first. What has not been read
// yet is read a whole buffer at a time.
const std::uint8_t* D88Image::readAheadBytes(ReadAhead& ahead, std::size_t skip,
                                             std::size_t count) {
    if (skip <= ahead.left && count <= ahead.left - skip) {
        const std::uint8_t* bytes = ahead.next + skip;
        ahead.next = bytes + count;
        ahead.left -= skip + count;
        return bytes;
    }
    return readMoreAhead(ahead, skip, count);
}

// readAheadBytes for bytes not all read yet.
const std::uint8_t* D88Image::readMoreAhead(ReadAhead& ahead, std::size_t skip, std::size_t count) {
    if (skip > ahead.left) {
        const std::size_t beyond = skip - ahead.left;
        ahead.left = 0;
        if (!skipBytes(beyond)) {
            return nullptr;
        }
    } else {
        ahead.next += skip;
        ahead.left -= skip;
    }
    if (ahead.left < count) {
        std::memmove(ahead.bytes, ahead.next, ahead.left);
        ahead.next = ahead.bytes;
        ahead.left += readBytes(ahead.bytes + ahead.left, ReadAheadSize - ahead.left);
        if (ahead.left < count) {
            return nullptr;
        }
    }
    const std::uint8_t* bytes = ahead.next;
    ahead.next += count;
    ahead.left -= count;
    return bytes;
}

// Copies the next `count` bytes to `dst`, first those already read, and
// returns how many the image had.
std::size_t D88Image::takeBytes(ReadAhead& ahead, std::uint8_t* dst, std::size_t count) {
    const std::size_t taken = std::min(count, ahead.left);
    if (taken > 0) {
        std::memcpy(dst, ahead.next, taken);
        ahead.next += taken;
        ahead.left -= taken;
    }
    return taken == count ? taken : taken + readBytes(dst + taken, count - taken);
}

// Steps over `dataBefore` bytes, the data of the record before (0 at the
// start of a track), and reads the record header after them; the walk is
// left at its data. Fails when the image ends first.
bool D88Image::readSectorHeader(ReadAhead& ahead, std::size_t dataBefore, SectorHeader& header) {
    const std::uint8_t* bytes = readAheadBytes(ahead, dataBefore, SectorHeaderSize);
    if (bytes == nullptr) {
        return false;
    }
    header = decodeSectorHeader(bytes);
    return true;
}

bool D88Image::seekTo(std::int32_t position) {
    if (imageFile_ == nullptr) {
        memoryPosition_ = static_cast<std::size_t>(position);
        return true;
    }
    if (std::fseek(imageFile_, position, SEEK_SET) != 0) {
        noteReadError(errno);
        return false;
    }
    return true;
}

std::size_t D88Image::readBytes(std::uint8_t* dst, std::size_t count) {
    if (imageFile_ == nullptr) {
        const std::size_t left = memoryPosition_ < memorySize_ ? memorySize_ - memoryPosition_ : 0;
        const std::size_t got = std::min(count, left);
        if (got > 0) {
            std::memcpy(dst, memory_ + memoryPosition_, got);
            memoryPosition_ += got;
        }
        return got;
    }
    const std::size_t got = std::fread(dst, 1, count, imageFile_);
    if (got != count && std::ferror(imageFile_) != 0) {
        noteReadError(errno);
    }
    return got;
}

// Steps over `count` bytes. In a file the data is read and dropped rather than
// sought over: a seek costs a system call even when the bytes already stand in
// the stream's buffer, and a walk makes one per record.
bool D88Image::skipBytes(std::size_t count) {
    if (imageFile_ == nullptr) {
        if (memoryPosition_ > memorySize_ || count > memorySize_ - memoryPosition_) {
            memoryPosition_ = memorySize_;
            return false;
        }
        memoryPosition_ += count;
        return true;
    }
    return skipFileBytes(count);
}

bool D88Image::skipFileBytes(std::size_t count) {
    std::uint8_t discarded[1024];
    for (std::size_t left = count; left > 0;) {
        const std::size_t chunk = std::min(left, sizeof discarded);
        if (readBytes(discarded, chunk) != chunk) {
            return false;
        }
        left -= chunk;
    }
    return true;
}

bool D88Image::readAt(std::int32_t position, std::uint8_t* bytes, std::int32_t size) {
    const auto wanted = static_cast<std::size_t>(size);
    return seekTo(position) && readBytes(bytes, wanted) == wanted;
}

void D88Image::noteReadError(int error) {
    if (readError_ == 0) {
        readError_ = error != 0 ? error : EIO;
    }
}

}  // namespace d88
