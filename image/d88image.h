#pragma once
// D88Image reads one D88 file (layout in d88layout.h): it finds the disks in
// it, makes one disk current and copies sectors of that disk out by their
// C/H/R/N address, singly or as a run that steps across tracks.
//
// The reader holds only the open file, the directory of disk offsets and the
// current disk's track table, in fixed arrays. It never allocates, never
// prints and caches no sector data: every operation reads at the positions
// it needs and walks the file afresh, so no operation depends on where an
// earlier one left the file position. Failure is a false result or a count of
// 0; a read or seek that failed for another reason than the end of the file
// is also kept as readError(), so a caller can tell a damaged image from a
// failing device.
// The object also holds a walk buffer (WalkBufferSize bytes) for what one
// operation reads of the file. Every operation starts with it empty, so that
// nothing read by one call serves the next, and reads at the positions it
// needs (through the file's descriptor where the system has pread): the
// stream itself buffers nothing. A run is one operation: its pieces share
// what it has read, so that a track is read from the file once for all of
// them, and each piece still walks the track from its first record.
//
// The image is a file opened by name, bytes the caller already holds in
// memory (openBytes), or a source of the caller's that holds some of the
// file and reads the rest (openSource, bytesource.h): the rules are the
// same, only the source differs.
//
// Positions. The file's offsets and sizes are unsigned 32-bit fields, but the
// reader keeps positions as signed 32-bit values and seeks with a `long`,
// which is 32 bits wide on the native 32-bit Windows target. So positions are
// limited to 0 .. MaxImagePosition (2^31 - 1) and every sum of them is formed
// in 64 bits and checked before use. A disk, track or record that would start
// beyond the limit lies outside the image: the directory ends, the track
// reads as absent, the walk ends. Of the raw fields, a disk size of 2^31 or
// more is held as MaxImagePosition (the disk reaches to the end of everything
// addressable) and a track offset of 2^31 or more marks the track absent.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/bytesource.h"
#include "image/d88layout.h"
#include "image/littleendian.h"

namespace d88 {

constexpr std::int32_t MaxImagePosition = 0x7FFFFFFF;
// What one operation holds of the file at a time: a track of 1,024-byte
// sectors several times over. A walk longer than that reads on a buffer at a
// time.
constexpr std::size_t WalkBufferSize = 32768;
// The most records a track can say it holds: the count is a 16-bit field.
constexpr std::int32_t MaxRecordsPerTrack = 0xFFFF;

// Why a listing of a track's records ended.
enum class ListingEnd {
    Complete,  // as many records as the first one says (none for a count of 0)
    Absent,    // no file, a slot out of range, or the slot's track is absent
    DiskEnd,   // the next record would start past the end of the disk
    FileEnd,   // the file ended inside a record
    Capacity,  // the caller's array was full
};

struct TrackListing {
    std::int32_t records;
    ListingEnd end;
    // What a sector search of the track (readSector's walk) makes of the
    // listed records: how many of them it compares, and whether it ends
    // within them. Where the records' counts disagree it can end early, or
    // not at all and go on past the last record listed.
    std::int32_t searched;
    bool searchEnds;
};

// A sector's address as the reader's calls take it: the track slot, and the
// C, H, R, N the record must carry.
struct SectorAddress {
    std::int32_t track;
    std::int32_t c;
    std::int32_t h;
    std::int32_t r;
    std::int32_t n;
};

// How the reads of a run's records went, for the caller that asks: how many
// of the records whose bytes the run copied, from byte `from` of it on, hold
// what a failed read left. A run copies no record twice: each of its pieces
// has an address of its own (the next R, or the next slot and head).
struct RunReads {
    std::int32_t from = 0;    // the first byte of the run the caller keeps
    std::int32_t failed = 0;  // the records counted
};

class D88Image {
public:
    D88Image() = default;
    ~D88Image();
    D88Image(const D88Image&) = delete;
    D88Image& operator=(const D88Image&) = delete;

    // Opens `path` for binary reading and builds the directory of disks (on
    // Windows `path` is UTF-8, see imagefileopen.h).
    // Returns false only when the file cannot be opened or read (a directory
    // among them); a file without a single whole disk header opens with 0
    // disks. A second open closes the earlier file and forgets its current
    // disk first. A null path closes the file and returns true.
    bool open(const char* path);

    // Opens the `size` bytes at `bytes` as an image, as open does a file. The
    // bytes are the caller's and must outlive the reading; nothing is copied.
    bool openBytes(const std::uint8_t* bytes, std::size_t size);

    // Opens the image that `source` reads, as open does a file: the
    // directory is read through it at once. The source is the caller's and
    // must outlive the reading. An operation takes the bytes the source
    // holds where it has them, and reads the rest through it into the walk
    // buffer; what the source fails to read is the end of the image, and the
    // source, not readError(), keeps why.
    bool openSource(ByteSource& source);

    // Closes the file. The number of disks becomes 0 and the media type -1;
    // the current disk's name, size, offset and track table stay as they were
    // (no read can use them without a file).
    void close();

    int diskCount() const { return numberOfDisks_; }

    // Whether the directory is full (MaxDisks disks) and a whole disk header
    // still follows the last of them, further on in the file: the image holds
    // disks that the directory leaves out. A disk size of 0, which makes the
    // chain name the same disk again, is no further disk.
    bool moreDisksFollow() const { return moreDisksFollow_; }

    // The file offset of directory entry `index`, or -1 outside the directory.
    std::int32_t diskOffset(std::int32_t index) const;

    // Makes disk `index` (0-based) current by loading its header. A failed
    // selection leaves no disk current, so every read fails until a later
    // selection succeeds.
    bool selectDisk(std::int32_t index);

    // Makes the disk whose header starts at file offset `offset` current, as
    // selectDisk does a directory entry: for tools that follow the chain of
    // disks themselves, past the directory's MaxDisks.
    bool selectDiskAt(std::int32_t offset);

    // The current disk's name: at most 16 bytes, always zero-terminated;
    // empty when no disk is current.
    const char* diskName() const { return nameField_; }

    // All DiskNameSize bytes of the current disk's name field, as stored:
    // bytes after a zero need not be zero.
    const std::uint8_t* diskNameField() const;

    // The current disk's media-type byte, or -1 when no disk is current.
    int mediaType() const { return mediaType_; }

    // The current disk's write-protect byte (nonzero: protected), or -1.
    int writeProtect() const { return writeProtect_; }

    // The current disk's size field as stored, and its file offset (-1 when
    // no disk is current).
    std::uint32_t diskSizeField() const { return diskSizeField_; }
    std::int32_t currentDiskOffset() const { return currentDiskOffset_; }

    // Slot `track`'s offset field as stored (0: absent), or 0 out of range.
    std::uint32_t trackOffsetField(std::int32_t track) const;

    // Copies the data of the first record addressed (c, h, r, n) in slot
    // `track` of the current disk into `dst`, at most `capacity` bytes, and
    // returns the number of bytes copied: 0 when no such sector is found, less
    // than the sector's data when the file ends inside it.
    std::int32_t readSector(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                            std::int32_t n, std::uint8_t* dst, std::int32_t capacity);

    // Copies up to `total` bytes of consecutive sectors of size code n into
    // `dst`, starting at (c, h, r, n) in slot `track`. R counts up to the last
    // sector number, then the run goes on at the first sector number of the
    // next slot (head 0 -> 1, or head 1 -> head 0 of the next cylinder).
    // Returns the bytes copied: always whole pieces of 128 << n bytes, the
    // last one cut to what `total` asks. A missing or short sector, an absent
    // track or the end of the track table ends the run early.
    std::int32_t readRun(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                         std::int32_t n, std::uint8_t* dst, std::int32_t total);

    // readRun, which also adds to `reads.failed` the records it copied that
    // hold what a failed read left (recordReadFailed, recordread.h), of
    // those that hold bytes of the run at or past byte `reads.from`. It
    // copies the same bytes and reads no more of the image: the headers it
    // asks are those its searches have just read.
    std::int32_t readRun(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                         std::int32_t n, std::uint8_t* dst, std::int32_t total, RunReads& reads);

    // Steps `address` to the sector a run reads next, as readRun does: R + 1,
    // or after the last sector number the first one of the next slot, whose
    // head and cylinder follow (head 0 -> 1, head 1 -> head 0 of cylinder
    // C + 1). False, and `address` unchanged, where a field would leave the
    // 32-bit range.
    bool nextRunAddress(SectorAddress& address) const;

    // The file offset of the record header whose data readSector copies for
    // (c, h, r, n) in slot `track`, or -1 when it finds none.
    std::int32_t findSector(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                            std::int32_t n);

    // The record whose data readSector copies for `at`, with every field of
    // its header, and its index along the walk of the track: past the
    // records a listing holds where the track's counts disagree.
    struct FoundRecord {
        bool found;
        std::int32_t index;
        SectorRecordInfo fields;
    };
    FoundRecord findRecord(const SectorAddress& at);

    // How many records of slot `track`, at most `limit`, a sector search
    // compares before it gives up on an address the track does not hold: the
    // records readSector can find. Where a track's counts disagree this is
    // not the number of its records: the search stops early at a record whose
    // count is 0 or whose index is its own count - 1, or goes on past the
    // track's last record through whatever follows.
    std::int32_t searchLength(std::int32_t track, std::int32_t limit);

    // Writes C, H, R, N of the records of slot `track`, four bytes each in
    // stored order, into `out` while they fit in `capacity`, and returns the
    // bytes written. Unlike readSector the listing does not stop at a sector
    // count of 0; it stops at the record whose index is its count - 1, at the
    // end of the file or when `capacity` is used up.
    std::int32_t listSectorIds(std::int32_t track, std::uint8_t* out, std::int32_t capacity);

    // Lists every field of the records of slot `track` into `out` (at most
    // `capacity` of them): from the track's offset, as many records as the
    // first record says, stopping early where the next record would start
    // past the end of the disk, or where the file ends inside a record
    // header. A track at an offset equal to the disk size, which a search
    // reads from past the disk's end, is listed up to the end of the file. Sector data is stepped
    // over, never copied. A record whose data runs past the end is listed; the caller sees it from
    // its offset and data size.
    TrackListing listRecords(std::int32_t track, SectorRecordInfo* out, std::int32_t capacity);

    // The sector numbers of the first and the last sector of every track, as
    // runs step through them. Not checked.
    void setSectorRange(std::int32_t first, std::int32_t last);

    // The errno of the first read or seek since open that failed for another
    // reason than the end of the image (ESPIPE for a pipe, EIO for a failing
    // device), or 0; after a failed open, why its reads failed (EISDIR for a
    // directory). Reads after such a failure are not to be trusted.
    int readError() const { return readError_; }

    // Whether that error is a read that came up short of the size the file
    // had when it was opened: another program cut the file short meanwhile
    // (an emulator writing its disk anew), and what follows is missing.
    bool shrank() const { return shrank_; }

private:
    bool isOpen() const {
        return imageFile_ != nullptr || memory_ != nullptr || source_ != nullptr;
    }
    // Whether bytes the operation does not hold can be read from somewhere.
    bool readsOnDemand() const { return imageFile_ != nullptr || source_ != nullptr; }
    void forgetCurrentDisk();
    void forgetEarlierImage();
    void buildDirectory();
    bool startTrackWalk(std::int32_t track, std::int32_t& position);

    // What one operation has read of the image: the bytes from file offset
    // `start`, `length` of them. For a file they stand in walkBuffer_, which
    // every operation starts with as empty; for the caller's bytes they are
    // all of them; for a source, what it lent last or what was read through
    // it into walkBuffer_. It lives for one operation; nothing of it is kept.
    struct ReadAhead {
        const std::uint8_t* bytes;
        std::int64_t start;
        std::size_t length;
        bool holds(std::int64_t position, std::size_t count) const {
            return position >= start && static_cast<std::uint64_t>(position - start) <= length &&
                   count <= length - static_cast<std::size_t>(position - start);
        }
    };
    // One walk of a track within an operation: where the track starts, and
    // how much the walk's next read of the file takes in.
    struct TrackWalk {
        std::int32_t start;
        std::size_t readSize;
    };
    ReadAhead beginOperation();
    const std::uint8_t* bytesAt(ReadAhead& ahead, TrackWalk& walk, std::int64_t position,
                                std::size_t count);
    std::size_t copyBytes(ReadAhead& ahead, TrackWalk& walk, std::int64_t position,
                          std::uint8_t* dst, std::size_t count);
    bool readSectorHeader(ReadAhead& ahead, TrackWalk& walk, std::int32_t position,
                          SectorHeader& header);
    bool startTrackWalk(std::int32_t track, TrackWalk& walk);
    std::int32_t readSectorWith(ReadAhead& ahead, const SectorAddress& at, std::uint8_t* dst,
                                std::int32_t capacity, std::int64_t lastRecord,
                                bool* readFailed = nullptr);
    std::int32_t readRunWith(SectorAddress at, std::uint8_t* dst, std::int32_t total,
                             RunReads* reads);
    std::int64_t lastRecordOnTrack(const SectorAddress& at, std::int64_t pieces) const;

    // How a sector search treats record `index` of a track, by the count that
    // record carries: a count of 0 ends the search before the record's
    // address is compared; the record whose index is its own count - 1 is the
    // last one compared.
    enum class SearchStep { StopBefore, CompareAndStop, CompareAndGoOn };
    static constexpr SearchStep searchStep(std::int32_t index, std::int32_t sectorCount) {
        return sectorCount == 0           ? SearchStep::StopBefore
               : index == sectorCount - 1 ? SearchStep::CompareAndStop
                                          : SearchStep::CompareAndGoOn;
    }

    // Where a sector search ended: at the record found, or not.
    struct SectorSearch {
        bool found;
        std::int32_t position;  // file offset of the record found
        SectorHeader header;    // and its fields
        std::int32_t compared;  // records whose address was compared
        TrackWalk walk;
    };
    SectorSearch searchTrack(ReadAhead& ahead, const SectorAddress& at, std::int32_t limit,
                             std::size_t reach);

    // The source: a file read at positions, or the caller's bytes.
    bool readAt(std::int32_t position, std::uint8_t* bytes, std::int32_t size);
    std::size_t readFileAt(std::int64_t position, std::uint8_t* dst, std::size_t count);
    void noteReadError(int error);
    void checkNotShrunk(std::int64_t position, std::size_t count, std::size_t got);

    std::FILE* imageFile_ = nullptr;
    ByteSource* source_ = nullptr;
    const std::uint8_t* memory_ = nullptr;
    std::size_t memorySize_ = 0;
    int readError_ = 0;
    bool shrank_ = false;
    // The size of the file when it was opened, or -1 where it has none (a
    // pipe): no read short of it is the end of the file.
    std::int64_t openedSize_ = -1;
    std::int32_t numberOfDisks_ = 0;
    bool moreDisksFollow_ = false;
    std::int32_t firstSectorNumber_ = 1;
    std::int32_t lastSectorNumber_ = 16;
    std::int32_t diskOffsets_[MaxDisks] = {};
    std::int32_t currentDiskSize_ = 0;
    std::int32_t currentDiskOffset_ = 0;
    std::uint32_t diskSizeField_ = 0;
    std::uint32_t trackOffsets_[TrackSlots] = {};
    std::int32_t mediaType_ = -1;
    std::int32_t writeProtect_ = -1;
    // The name field and a zero byte after it, so that it reads as a string
    // up to its first zero byte.
    char nameField_[DiskNameSize + 1] = {};
    std::uint8_t walkBuffer_[WalkBufferSize] = {};
};

}  // namespace d88
