#pragma once
// What the inspector found in one image file, as plain data: the disks of
// the chain with their header fields, tracks and records, tolvcut's verdict on
// each disk, and every problem with its place. Built once, then rendered as
// text for people or as JSON for scripts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/d88image.h"
#include "inspection/problemcodes.h"

namespace d88info {

// One problem, at the most exact place that applies; the rest is empty.
struct Problem {
    ProblemCode code;
    std::optional<std::int32_t> disk;
    std::optional<std::int32_t> slot;
    std::optional<std::int32_t> record;     // index within the track's records
    std::optional<std::int64_t> offset;     // in the file
    std::optional<std::int32_t> otherSlot;  // the second track of a tracks-overlap, track-shared
    std::string message;
};

// Problems that stand together in a list: those of one disk, which the
// inspection of the disk added to the file's.
struct ProblemRange {
    const Problem* first;
    const Problem* last;

    const Problem* begin() const { return first; }
    const Problem* end() const { return last; }
};

// The lowest and the highest value of a record field over a track.
struct ValueRange {
    std::int32_t low;
    std::int32_t high;
};

struct TrackReport {
    std::int32_t slot;
    std::uint32_t offset;  // the track table's field: from the start of the disk
    // The records are listed from the track's offset, as many as the first one
    // says, when that offset lies inside the disk.
    bool listed;
    d88::ListingEnd end;
    std::int32_t recordCount;
    // Over the listed records, when there are any.
    ValueRange c;
    ValueRange h;
    ValueRange r;
    // The distinct data sizes in the order they come, the first MaxDataSizes
    // of them, and whether there are more.
    static constexpr std::size_t MaxDataSizes = 4;
    std::array<std::int32_t, MaxDataSizes> dataSizes;
    std::ptrdiff_t dataSizeCount;
    bool moreDataSizes;
    std::int64_t dataBytes;  // the data sizes of the listed records, summed
    // What the listed records need of a track of the medium: their data
    // sizes, but a record whose data size and size code disagree counts as
    // the smaller of the two, so that the one wrong field (size-mismatch)
    // does not also make the media byte look wrong.
    std::int64_t neededBytes;
    // The records themselves, when the inspection keeps them: for a track
    // that another slot lists already, under that slot alone.
    std::vector<d88::SectorRecordInfo> records;
    // The lower slot whose track starts at the same offset (track-shared):
    // this one's fields are that one's, and its records are that one's.
    std::optional<std::int32_t> sharedWith;
    // The lower slot, and the record of its track, where this one's starts
    // (track-inside): its records are that track's from that record on.
    struct Inside {
        std::int32_t slot;
        std::int32_t record;
    };
    std::optional<Inside> inside;
};

// One sector of a run tolvcut reads for a catalogued file.
struct PlannedSector {
    d88::SectorAddress address;
    std::int32_t bytes;   // taken from it: 0 when the run ended before it
    std::int32_t record;  // file offset of the record header read, or -1
};

// A record whose bytes may not be what the disk held, by the reader's rule
// of a failed read (image/recordread.h), with one of the codes SectorStatus,
// SizeMismatch. The same entry also names a mark a record carries, which is
// what the disk holds and no damage: DeletedData, DuplicateSector (the first
// of two records with one address, the one a reader takes).
struct RecordDamage {
    std::int32_t slot;
    std::int32_t r;
    std::int32_t record;  // index within the track's records
    std::int32_t offset;  // file offset of the record header
    ProblemCode code;
    std::string what;  // for people: "data CRC error", "deleted data", ...
};

struct PlannedFile {
    std::string name;
    std::int32_t bytes;     // what tolvcut writes: 0 = the file is not cut
    std::int32_t expected;  // what the catalogue says
    // The sector the run could not read, when it stopped short.
    std::optional<d88::SectorAddress> stop;
    // Every sector of the run, when the inspection lists sectors.
    std::vector<PlannedSector> sectors;
    // The damage of the records the run reads, a problem an entry, in the
    // run's order (a record's in the order of the codes above): the file
    // may not hold the game's bytes.
    std::vector<RecordDamage> damage;
    // The marks of the records the run reads, in the same order: the file
    // holds the disk's bytes all the same.
    std::vector<RecordDamage> marks;
};

enum class VerdictKind {
    Recognised,
    NotRead,        // past the disks tolvcut's directory holds
    NoLabelSector,  // no record C 0 H 0 R 16 N 1 that tolvcut finds on track 0
    ShortLabel,     // the label sector holds fewer than 256 bytes
    UnknownTitle,   // bytes 240..254 match neither title's label
    UnknownLetter,  // a title's label with a letter none of A, B, C, U
};

// A record of track 0 that is nearly the label sector: R 16 with another
// C, H or N, or the label's very address where tolvcut's search misses it.
struct NearMiss {
    std::int32_t record;  // index within track 0's records
    d88::SectorRecordInfo fields;
};

// What tolvcut does with the disk, and why.
struct Verdict {
    VerdictKind kind = VerdictKind::NotRead;
    int title = 0;       // once recognised
    int labelTitle = 0;  // the title whose label text matched, even with an unknown letter
    std::int32_t labelBytes = 0;
    std::optional<std::string> labelText;  // bytes 240..254, once read in full
    std::optional<std::uint8_t> letter;    // byte 255, once read in full
    std::string reason;                    // why not recognised; empty when it is
    // Not recognised, and plainly no disk of the series: another label
    // text, or no label sector on a whole track 0 with no record near it.
    // (A label cut off or nearly there may be a damaged disk of the series.)
    bool notOfTheSeries = false;
    std::vector<NearMiss> nearMisses;
    std::vector<PlannedFile> files;  // game disks A and B only
};

// How the track slots of a disk number its tracks. Two-sided media, and
// most one-sided images, take slot = 2C + H; some one-sided images take one
// slot a track, slot = C.
enum class Layout {
    TwoSided,    // slot = 2C + H
    OnePerSlot,  // slot = C, head 0
};

// The cylinder and head a slot holds under `layout`.
constexpr std::int32_t slotCylinder(Layout layout, std::int32_t slot) {
    return layout == Layout::OnePerSlot ? slot : slot >> 1;
}
constexpr std::int32_t slotHead(Layout layout, std::int32_t slot) {
    return layout == Layout::OnePerSlot ? 0 : slot & 1;
}

struct DiskReport {
    std::int32_t index;
    std::int64_t offset;
    std::uint32_t sizeField;
    std::int64_t bytesPresent;  // of the size, what the file holds
    std::array<std::uint8_t, d88::DiskNameSize> nameField;
    int writeProtect;
    int media;
    Layout layout;                    // one-sided media may have either; all others two-sided
    std::vector<TrackReport> tracks;  // the slots with a nonzero offset, in slot order
    std::int64_t sectorCount;         // records listed over all tracks
    bool sectorsListed;               // the tracks and planned files list their sectors
    Verdict tolvcut;
};

// How a file comes out of the run that cuts it from one disk.
enum class FileState {
    Complete,  // the bytes the catalogue says, from undamaged records (marks or not)
    Short,     // fewer: the run stopped short (its records may be damaged too)
    Damaged,   // all of them, but read from a damaged record
};
constexpr std::size_t FileStateCount = 3;

// A disk tolvcut recognises, as the folder's end state names it.
struct SourceDisk {
    std::int32_t index;
    int title;
    char letter;  // 'A' or 'B': only game disks A and B have files to cut
};

// An earlier disk's copy of a file, which a later disk's copy replaced.
struct ReplacedCopy {
    SourceDisk disk;
    std::int32_t bytes;
    FileState state;
};

// A file the folder holds after tolvcut's run over the image: the copy of
// the last disk that yields it, since each one written replaces the file of
// that name.
struct FolderFile {
    std::string name;
    SourceDisk disk;
    std::int32_t bytes;
    std::int32_t expected;
    FileState state;
    std::vector<RecordDamage> damage;    // as the disk's planned file has it
    std::vector<RecordDamage> marks;     // the same
    std::vector<ReplacedCopy> replaced;  // in disk order
    // The later recognised disks whose plan holds the name but which yield
    // none of its bytes: tolvcut warns that the data is not on that disk,
    // and the file of the earlier disk stays. In disk order.
    std::vector<SourceDisk> notOn;
};

// What the folder holds once tolvcut has walked the disks of the image.
struct FolderState {
    std::vector<FolderFile> files;  // by name, in byte order
    // The disk at which a read of the file failed: tolvcut's run stops there
    // where its reads meet the failure, and the files are those of the disks
    // before it.
    std::optional<std::int32_t> stoppedAt;
    // The first disk of each title and letter whose plan the run takes, in
    // disk order: the game disks the file holds (four at most).
    std::vector<SourceDisk> gameDisks;
};

// What a report says of the file as a whole, known before its first disk.
struct ImageSummary {
    std::string file;  // the path as given
    std::int64_t size = 0;
    std::size_t diskCount = 0;
    bool looksLikeD88 = false;  // as ImageReport::looksLikeD88
};

struct ImageReport {
    std::string file;  // the path as given
    std::int64_t size;
    std::size_t diskCount = 0;  // in the chain, also when `disks` is limited to one
    // The file is a D88 image (looksliked88.h): tolvcut recognises a disk in
    // it, or its first disk's header makes sense. A file that is none is
    // listed all the same.
    bool looksLikeD88 = false;
    std::vector<DiskReport> disks;
    // After a run of tolvcut over all of the file's disks; none for a
    // report of one disk alone.
    std::optional<FolderState> folder;
    std::vector<Problem> problems;
};

ImageSummary summaryOf(const ImageReport& report);

// Keeps only disk `index` and its problems, without the folder's end state,
// which needs every disk; false when there is no such disk.
bool limitToDisk(ImageReport& report, std::int32_t index);

// The number of problems of `severity`.
std::size_t countProblems(const ImageReport& report, Severity severity);
std::size_t countProblems(const std::vector<Problem>& problems, Severity severity);

}  // namespace d88info
