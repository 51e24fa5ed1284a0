#include "image/d88image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "image/imagefileopen.h"
#include "image/recordread.h"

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

// How far an operation's first read of a track reaches, from the track's
// start, when the last record it means to read there is record `r`: to the
// end of that record as a track formatted in order, numbered from 1 with
// sectors of size code `n`, holds it, which is how almost every track is
// laid out. Reading farther than the walk needs costs bytes that are thrown
// away; a guess that falls short costs one more read.
constexpr std::int32_t MaxGuessedSizeCode = 23;

std::size_t recordsUpTo(std::int64_t r, std::int32_t n) {
    if (r < 1 || n < 0 || n > MaxGuessedSizeCode) {
        return SectorHeaderSize;
    }
    const std::int64_t recordSize = SectorHeaderSize + (std::int64_t{SectorSizeUnit} << n);
    const std::int64_t records = std::min<std::int64_t>(r, std::int64_t{WalkBufferSize});
    return static_cast<std::size_t>(
        std::min<std::int64_t>(records * recordSize, std::int64_t{WalkBufferSize}));
}

// How far the first read of a track reaches when a walk lists its records: a
// whole track of sixteen 256-byte sectors, headers and data.
constexpr std::size_t StandardTrackSize = 16 * (SectorHeaderSize + 256);

#ifdef _WIN32
using FileStatus = struct _stat64;
bool fstatOf(std::FILE* file, FileStatus& status) {
    return _fstat64(_fileno(file), &status) == 0;
}
bool isRegularFile(const FileStatus& status) {
    return (status.st_mode & _S_IFMT) == _S_IFREG;
}
#else
using FileStatus = struct stat;
bool fstatOf(std::FILE* file, FileStatus& status) {
    return fstat(fileno(file), &status) == 0;
}
bool isRegularFile(const FileStatus& status) {
    return S_ISREG(status.st_mode);
}
#endif

// A disk size beyond reach: the disk extends over everything addressable.
std::int32_t heldDiskSize(std::uint32_t field) {
    return static_cast<std::int32_t>(
        std::min<std::uint32_t>(field, static_cast<std::uint32_t>(MaxImagePosition)));
}

}  // namespace

D88Image::~D88Image() {
    close();
}

bool D88Image::open(const char* path) {
    close();
    if (path == nullptr) {
        return true;
    }
    forgetEarlierImage();

    imageFile_ = openImageFile(path);
    if (imageFile_ == nullptr) {
        return false;
    }
    // The reader reads at positions of its own, into the walk buffer: the
    // stream needs no buffer.
    std::setvbuf(imageFile_, nullptr, _IONBF, 0);
    FileStatus status;
    const bool statusKnown = fstatOf(imageFile_, status);
#ifdef _WIN32
    // The Windows C library lets a seek on a pipe or a device pass and reads
    // on from wherever the stream is: such a file cannot be sought, as the
    // seek itself says elsewhere.
    if (statusKnown && !isRegularFile(status)) {
        noteReadError(ESPIPE);
        return true;
    }
#endif
    if (statusKnown && isRegularFile(status)) {
        openedSize_ = static_cast<std::int64_t>(status.st_size);
    }
    buildDirectory();

    // The C library on Linux opens a directory for reading and only its reads
    // fail: a read error, as opposed to the end of the file, means the path
    // is not an image that can be read at all. A file that cannot be read at
    // a position (ESPIPE: a pipe) opens, and says so through readError().
    if (readError_ != 0 && readError_ != ESPIPE) {
        close();
        return false;
    }
    return true;
}

bool D88Image::openSource(ByteSource& source) {
    close();
    forgetEarlierImage();
    source_ = &source;
    buildDirectory();
    return true;
}

bool D88Image::openBytes(const std::uint8_t* bytes, std::size_t size) {
    close();
    forgetEarlierImage();
    if (bytes == nullptr && size != 0) {
        return false;
    }
    // An empty image still needs a non-null source to count as open.
    static const std::uint8_t NoBytes[1] = {};
    memory_ = bytes != nullptr ? bytes : NoBytes;
    memorySize_ = size;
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

// What an earlier image left: its current disk, its track table, its read
// error and its size at opening.
void D88Image::forgetEarlierImage() {
    forgetCurrentDisk();
    std::fill(std::begin(trackOffsets_), std::end(trackOffsets_), 0);
    readError_ = 0;
    shrank_ = false;
    openedSize_ = -1;
}

void D88Image::close() {
    if (imageFile_ != nullptr) {
        std::fclose(imageFile_);
        imageFile_ = nullptr;
    }
    source_ = nullptr;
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
    ReadAhead ahead = beginOperation();
    return readSectorWith(ahead, SectorAddress{track, c, h, r, n}, dst, capacity, r);
}

// readSector within an operation that may already hold bytes of the track.
// `lastRecord` is the last record of the track the operation means to read,
// which tells how much of the track to read at once. Where `readFailed` is
// given, it says whether the record found holds what a failed read left.
std::int32_t D88Image::readSectorWith(ReadAhead& ahead, const SectorAddress& at, std::uint8_t* dst,
                                      std::int32_t capacity, std::int64_t lastRecord,
                                      bool* readFailed) {
    const SectorSearch search =
        searchTrack(ahead, at, MaxImagePosition, recordsUpTo(lastRecord, at.n));
    if (!search.found) {
        return 0;
    }
    const std::int32_t wanted = std::clamp(capacity, 0, search.header.dataSize);
    TrackWalk walk = search.walk;
    if (readFailed != nullptr) {
        // The search has just read this header: the operation holds it.
        const std::uint8_t* header = bytesAt(ahead, walk, search.position, SectorHeaderSize);
        *readFailed =
            header != nullptr && recordReadFailed(decodeSectorRecordInfo(header, search.position));
    }
    return static_cast<std::int32_t>(copyBytes(ahead, walk,
                                               std::int64_t{search.position} + SectorHeaderSize,
                                               dst, static_cast<std::size_t>(wanted)));
}

std::int32_t D88Image::findSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n) {
    const FoundRecord record = findRecord(SectorAddress{track, c, h, r, n});
    return record.found ? record.fields.offset : -1;
}

D88Image::FoundRecord D88Image::findRecord(const SectorAddress& at) {
    ReadAhead ahead = beginOperation();
    SectorSearch search = searchTrack(ahead, at, MaxImagePosition, recordsUpTo(at.r, at.n));
    FoundRecord record{false, search.compared - 1, SectorRecordInfo{}};
    if (!search.found) {
        return record;
    }
    // The search has just read this header: the operation holds it.
    const std::uint8_t* header = bytesAt(ahead, search.walk, search.position, SectorHeaderSize);
    if (header != nullptr) {
        record.found = true;
        record.fields = decodeSectorRecordInfo(header, search.position);
    }
    return record;
}

std::int32_t D88Image::searchLength(std::int32_t track, std::int32_t limit) {
    // No record carries a cylinder of -1: the search never matches.
    ReadAhead ahead = beginOperation();
    return searchTrack(ahead, SectorAddress{track, -1, 0, 0, 0}, limit, StandardTrackSize).compared;
}

// Sectors are found by address, never by position, so interleaved or
// unordered R numbers are fine. The walk starts at the track's first record
// and ends at the record whose index is its own count - 1; records whose
// counts disagree keep it going through whatever bytes follow, up to a count
// of 0 or the end of the file. The first read takes in `reach` bytes of the
// track.
D88Image::SectorSearch D88Image::searchTrack(ReadAhead& ahead, const SectorAddress& at,
                                             std::int32_t limit, std::size_t reach) {
    SectorSearch search{false, 0, SectorHeader{}, 0, TrackWalk{0, reach}};
    if (!startTrackWalk(at.track, search.walk)) {
        return search;
    }
    search.position = search.walk.start;
    for (std::int32_t i = 0; i < limit; ++i) {
        SectorHeader& header = search.header;
        if (!readSectorHeader(ahead, search.walk, search.position, header)) {
            return search;
        }
        const SearchStep step = searchStep(i, header.sectorCount);
        if (step == SearchStep::StopBefore) {
            return search;
        }
        ++search.compared;
        if (header.c == at.c && header.h == at.h && header.r == at.r && header.n == at.n) {
            search.found = true;
            return search;
        }
        if (step == SearchStep::CompareAndStop ||
            !stepToNextRecord(search.position, header.dataSize)) {
            return search;
        }
    }
    return search;
}

std::int32_t D88Image::listSectorIds(std::int32_t track, std::uint8_t* out, std::int32_t capacity) {
    constexpr std::int32_t IdSize = 4;
    TrackWalk walk{0, StandardTrackSize};
    if (!startTrackWalk(track, walk)) {
        return 0;
    }
    ReadAhead ahead = beginOperation();
    std::int32_t position = walk.start;
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < capacity / IdSize; ++i) {
        SectorHeader header{};
        if (!readSectorHeader(ahead, walk, position, header)) {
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
    }
    return written;
}

TrackListing D88Image::listRecords(std::int32_t track, SectorRecordInfo* out,
                                   std::int32_t capacity) {
    TrackListing listing{0, ListingEnd::Complete, 0, false};
    TrackWalk walk{0, StandardTrackSize};
    if (!startTrackWalk(track, walk)) {
        listing.end = ListingEnd::Absent;
        return listing;
    }
    // A track at an offset equal to the disk size lies wholly past the
    // disk's end, and a sector search reads it from there all the same: its
    // listing goes as far as the file does.
    const bool pastDiskEnd = trackOffsets_[track] == static_cast<std::uint32_t>(currentDiskSize_);
    const std::int64_t diskEnd = pastDiskEnd ? std::numeric_limits<std::int64_t>::max()
                                             : static_cast<std::int64_t>(currentDiskOffset_) +
                                                   static_cast<std::int64_t>(currentDiskSize_);
    ReadAhead ahead = beginOperation();
    std::int32_t position = walk.start;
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
        const std::uint8_t* bytes = bytesAt(ahead, walk, position, SectorHeaderSize);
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
    }
    return listing;
}

// Sets `walk` to the first record of slot `track`, if the track is present.
// An offset beyond the disk size is absent, and so is one of 2^31 or more.
// An offset equal to the disk size is let through: the walk then reads
// whatever the file holds there, the next disk's header when one follows, as
// records.
bool D88Image::startTrackWalk(std::int32_t track, TrackWalk& walk) {
    if (!isOpen() || track < 0 || track >= TrackSlots) {
        return false;
    }
    const std::uint32_t offset = trackOffsets_[track];
    return offset != 0 && offset <= static_cast<std::uint32_t>(currentDiskSize_) &&
           advance(currentDiskOffset_, offset, walk.start);
}

// What an operation holds when it starts: nothing of a file or a source,
// all of the caller's bytes.
D88Image::ReadAhead D88Image::beginOperation() {
    if (!readsOnDemand()) {
        return ReadAhead{memory_, 0, memorySize_};
    }
    return ReadAhead{walkBuffer_, 0, 0};
}

// The `count` bytes at file offset `position` (at most WalkBufferSize), or
// null when the image ends first. Bytes the operation does not hold yet are
// taken from what a source holds, where it holds them, and otherwise read
// from the file: from the start of the track walked where that takes them
// in, so that the operation's later walks of the same track find them too,
// and at least as far as the walk expects to need. A walk that goes on past
// that reads on a whole buffer at a time.
const std::uint8_t* D88Image::bytesAt(ReadAhead& ahead, TrackWalk& walk, std::int64_t position,
                                      std::size_t count) {
    if (ahead.holds(position, count)) {
        return ahead.bytes + (position - ahead.start);
    }
    if (source_ != nullptr) {
        const HeldBytes held = source_->held(position, count);
        if (held.bytes != nullptr) {
            ahead = ReadAhead{held.bytes, position, held.length};
            // Fewer than asked: the image ends after them.
            return held.length >= count ? held.bytes : nullptr;
        }
    }
    if (!readsOnDemand() || count > WalkBufferSize) {
        return nullptr;
    }
    const std::int64_t end = position + static_cast<std::int64_t>(count);
    const std::int64_t from =
        walk.start <= position && end - walk.start <= std::int64_t{WalkBufferSize} ? walk.start
                                                                                   : position;
    const std::size_t size =
        std::min(std::max(walk.readSize, static_cast<std::size_t>(end - from)), WalkBufferSize);
    walk.readSize = WalkBufferSize;
    ahead.bytes = walkBuffer_;
    ahead.start = from;
    ahead.length = readFileAt(from, walkBuffer_, size);
    return ahead.holds(position, count) ? ahead.bytes + (position - ahead.start) : nullptr;
}

// Copies the `count` bytes at file offset `position` to `dst` and returns how
// many of them the image has.
std::size_t D88Image::copyBytes(ReadAhead& ahead, TrackWalk& walk, std::int64_t position,
                                std::uint8_t* dst, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    if (count <= WalkBufferSize) {
        if (const std::uint8_t* bytes = bytesAt(ahead, walk, position, count)) {
            std::memcpy(dst, bytes, count);
            return count;
        }
    }
    // More than the walk buffer holds, or the image ends inside them: those
    // the operation holds, then the rest straight from the file.
    std::size_t taken = 0;
    if (ahead.holds(position, 1)) {
        const auto held = static_cast<std::size_t>(position - ahead.start);
        taken = std::min(count, ahead.length - held);
        std::memcpy(dst, ahead.bytes + held, taken);
    }
    if (taken == count || !readsOnDemand()) {
        return taken;
    }
    return taken +
           readFileAt(position + static_cast<std::int64_t>(taken), dst + taken, count - taken);
}

// Reads the record header at file offset `position` of a walk.
bool D88Image::readSectorHeader(ReadAhead& ahead, TrackWalk& walk, std::int32_t position,
                                SectorHeader& header) {
    const std::uint8_t* bytes = bytesAt(ahead, walk, position, SectorHeaderSize);
    if (bytes == nullptr) {
        return false;
    }
    header = decodeSectorHeader(bytes);
    return true;
}

bool D88Image::readAt(std::int32_t position, std::uint8_t* bytes, std::int32_t size) {
    const auto wanted = static_cast<std::size_t>(size);
    if (!readsOnDemand()) {
        const ReadAhead all = beginOperation();
        if (!all.holds(position, wanted)) {
            return false;
        }
        std::memcpy(bytes, all.bytes + position, wanted);
        return true;
    }
    if (source_ != nullptr) {
        const HeldBytes held = source_->held(position, wanted);
        if (held.bytes != nullptr) {
            if (held.length < wanted) {
                return false;  // the image ends first
            }
            std::memcpy(bytes, held.bytes, wanted);
            return true;
        }
    }
    return readFileAt(position, bytes, wanted) == wanted;
}

// Reads up to `count` bytes of the file from `position` into `dst` and
// returns how many arrived: fewer at the end of the file or on an error,
// which is kept. Where the system reads at a position (pread) no seek is
// made and the stream's position is never used; elsewhere the unbuffered
// stream seeks and reads. A source reads for itself.
std::size_t D88Image::readFileAt(std::int64_t position, std::uint8_t* dst, std::size_t count) {
    if (source_ != nullptr) {
        return source_->read(position, dst, count);
    }
#ifdef _WIN32
    if (std::fseek(imageFile_, static_cast<long>(position), SEEK_SET) != 0) {
        noteReadError(errno);
        return 0;
    }
    const std::size_t got = std::fread(dst, 1, count, imageFile_);
    if (got != count && std::ferror(imageFile_) != 0) {
        noteReadError(errno);
    } else {
        checkNotShrunk(position, count, got);
    }
    return got;
#else
    const int descriptor = fileno(imageFile_);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(descriptor, dst + got, count - got,
                                static_cast<off_t>(position + static_cast<std::int64_t>(got)));
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            checkNotShrunk(position, count, got);
            break;  // the end of the file
        } else if (errno != EINTR) {
            noteReadError(errno);
            break;
        }
    }
    return got;
#endif
}

// A read of `count` bytes from `position` that ended the file after `got`
// of them: the end of the file, unless the file was longer when it was
// opened.
void D88Image::checkNotShrunk(std::int64_t position, std::size_t count, std::size_t got) {
    if (openedSize_ < 0 || position >= openedSize_) {
        return;
    }
    const auto promised = static_cast<std::uint64_t>(openedSize_ - position);
    if (got < count && got < promised && readError_ == 0) {
        shrank_ = true;
        noteReadError(EIO);
    }
}

void D88Image::noteReadError(int error) {
    if (readError_ == 0) {
        readError_ = error != 0 ? error : EIO;
    }
}

}  // namespace d88
