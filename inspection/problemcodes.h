/*
 * Ties each problem code to its printed name, severity and meaning through one constant table that
 * is indexed by the code's own number. A caller holding a ProblemCode passes it to problemKind,
 * reads the row, and turns the row's severity into a word with severityName. The lookup does no
 * search and no range check, so it depends on the rows standing in the enumeration's order; a
 * check at compile time stops the build when they do not.
 */
#pragma once
// Every problem the inspector finds has a stable code, a severity and a
// one-line meaning, all from the one table below: the program prints them,
// the manual page lists them and the tests check both against it. Codes are
// never renamed or reused; new ones are added at the end of their group.

#include <cstddef>

namespace d88info {

// Declared from gravest to mildest, so Error has the value 0 and a smaller value is the graver
// one. A new severity also needs its case in severityName.
enum class Severity {
    Error,    // the image is damaged: data is missing or lies where it cannot be
    Warning,  // the image is unusual in a way that changes what readers get
    Info,     // worth knowing, harmless to readers
};

// The values are left implicit and count up from 0, since each is the index of its row in
// ProblemKinds. A code added at the end of a group therefore shifts the number of every code after
// it, and its row has to go in at the same place. What stays the same across such a change is the
// row's name, not the number.
enum class ProblemCode {
    // the chain of disks in the file
    DiskSizeZero,
    // Zero has its own code above, so this one begins at 1; 688, a header with nothing after it,
    // is the first size that is not too small.
    DiskSizeTooSmall,
    DiskPastEnd,
    TrailingBytes,
    TooManyDisks,
    NoDisk,
    // The limit is 2^31 - 1, the largest position a signed 32-bit offset can give.
    BeyondReach,
    // a disk's header
    MediaUnknown,
    NameUnterminated,
    MediaLayoutMismatch,
    // The two table lengths differ by four entries of 4 bytes, which is the 16 bytes between 672
    // and 688.
    ShortTrackTable,
    // Only for an offset exactly equal to the disk's size: on a disk of 1,000 bytes, 1,000 belongs
    // here and 1,001 to TrackOffsetOutsideDisk.
    TrackOffsetDiskSize,
    // the tracks of a disk
    TrackOffsetOutsideDisk,
    TracksOverlap,
    TracksOutOfOrder,
    RecordPastEnd,
    CountMismatch,
    WalkPastTrack,
    WalkEndsEarly,
    // Only gaps between the numbers present count: a track with R 1, 2, 4 and 5 lacks 3, while
    // nothing is said of a 6 that may once have followed.
    SectorMissing,
    // With a count of 16 and 18 records stored before the next track, the last two are the hidden
    // ones.
    RecordsHidden,
    MixedDensity,
    // Distinct from MixedDensity, which is about the two known density bytes meeting in one track;
    // here the byte itself is neither of them.
    DensityUnknown,
    // 0x1000 is 4,096 as stored and 0x0010, or 16, with its bytes swapped. A low byte of 0 is what
    // makes the swapped value fit in one byte.
    CountBytesSwapped,
    TrackShared,
    // An offset equal to the lower track's very start is TrackShared instead, so the record named
    // here is never that track's first.
    TrackInside,
    // single records
    DuplicateSector,
    // A size code N of 2 stands for 128 << 2, or 512 bytes, so a record with that code and 256
    // bytes of data is a mismatch.
    SizeMismatch,
    // Status 0x10 is left out because it marks deleted data rather than a bad read, and is
    // reported as DeletedData.
    SectorStatus,
    DeletedData,
    // For slot 5 the layout gives C 2 and H 1, or C 5 and H 0 on one-sided media laid out a track
    // a slot.
    AddressMismatch,
    // Can come together with DeletedData: status 0x10 without the mark, or the mark with status
    // 0x00, fits both, while the mark with status 0x10 fits DeletedData alone.
    DeletedStatusDisagree,
    // what tolvcut makes of the disk
    CutShort,
    // About the quality of the bytes, where CutShort is about their number: a file can be cut at
    // its full length and still be read from bad records.
    CutFileDamaged,
    // what d88info can hold
    TooManyProblems,
    // Two tracks of 65,535 records come to 131,070 and stay within the limit; a third would pass
    // it. This has to remain the last code, or the count check in tableFollowsTheEnumeration has
    // to name the new last one, as that check takes the enumeration's length from it.
    TooManyRecordsWalked,
};

// The rows are filled in by position, so the order of these fields is part of the table. The name
// and the meaning are both plain strings, and a row with the two exchanged would still compile.
struct ProblemKind {
    // Repeats the row's own index; it is there for tableFollowsTheEnumeration to compare, as the
    // lookup itself goes by position.
    ProblemCode code;
    const char* name;
    Severity severity;
    const char* meaning;
};

// One row a code, in the order of ProblemCode.
// clang-format off
inline constexpr ProblemKind ProblemKinds[] = {
    {ProblemCode::DiskSizeZero,           "disk-size-zero",            Severity::Error,   "a disk's size field is 0: the chain of disks ends there, and tolvcut takes that disk again for every later entry of its directory"},
    {ProblemCode::DiskSizeTooSmall,       "disk-size-too-small",       Severity::Error,   "a disk's size field is 1 to 687, less than its own header: the chain of disks ends there"},
    {ProblemCode::DiskPastEnd,            "disk-past-end",             Severity::Error,   "a disk's size field reaches past the end of the file: the image is truncated"},
    {ProblemCode::TrailingBytes,          "trailing-bytes",            Severity::Warning, "1 to 687 bytes follow the last disk, too few for a disk header"},
    {ProblemCode::TooManyDisks,           "too-many-disks",            Severity::Warning, "the file holds more than 64 disks; tolvcut reads the first 64"},
    {ProblemCode::NoDisk,                 "no-disk",                   Severity::Warning, "the file holds no disk: it is empty, or shorter than a 688-byte disk header"},
    {ProblemCode::BeyondReach,            "beyond-reach",              Severity::Warning, "the file is larger than the 2,147,483,647 bytes that D88 positions (signed 32-bit) reach: the bytes past them are not read, by tolvcut or by d88info"},
    {ProblemCode::MediaUnknown,           "media-unknown",             Severity::Warning, "the media byte is none of 0x00 (2D), 0x10 (2DD), 0x20 (2HD), 0x30 (1D), 0x40 (1DD)"},
    {ProblemCode::NameUnterminated,       "name-unterminated",         Severity::Info,    "neither the 16 bytes of the name field nor the byte after them is zero: readers must not look for one"},
    {ProblemCode::MediaLayoutMismatch,    "media-layout-mismatch",     Severity::Warning, "the tracks need more than the media byte allows: a track holds more data than a track of that media can (6,250 bytes for 2D, 2DD, 1D, 1DD; 12,500 for 2HD; a record whose data size and size code disagree counts as the smaller), a 2D disk uses slots from 84 on, or a one-sided disk (1D, 1DD) has tracks of head 1 in the slots 2C + 1; the message names the media the layout fits"},
    {ProblemCode::ShortTrackTable,        "short-track-table",         Severity::Info,    "the track table has 160 entries, not 164: the first track starts at offset 672 (0x2A0), where they end, and the 16 bytes a 164-entry table would take for slots 160 to 163 are its first record's header, which d88info reads no tracks from; tolvcut's reader reads 164 entries all the same, and the message says what it takes from the last four"},
    {ProblemCode::TrackOffsetDiskSize,    "track-offset-disk-size",    Severity::Info,    "track offsets equal to the disk's size, where no track of the disk can start: empty slots as some writers mark them, which d88info lists as absent; tolvcut's reader takes each for a track at the disk's end, and its verdict follows that reading"},
    {ProblemCode::TrackOffsetOutsideDisk, "track-offset-outside-disk", Severity::Error,   "a nonzero track offset inside the disk header (below 688, or 672 for a track table of 160 entries) or beyond the disk's size"},
    {ProblemCode::TracksOverlap,          "tracks-overlap",            Severity::Error,   "a track's records reach into the records of another track"},
    {ProblemCode::TracksOutOfOrder,       "tracks-out-of-order",       Severity::Info,    "a track is stored before the track of a lower slot"},
    {ProblemCode::RecordPastEnd,          "record-past-end",           Severity::Error,   "a record header or its data runs past the end of the disk or of the file"},
    {ProblemCode::CountMismatch,          "count-mismatch",            Severity::Warning, "a record's sector count differs from the first record's in that track"},
    {ProblemCode::WalkPastTrack,          "walk-past-track",           Severity::Warning, "tolvcut's search of the track for a sector it does not hold goes on past the track's last record, through whatever follows"},
    {ProblemCode::WalkEndsEarly,          "walk-ends-early",           Severity::Warning, "tolvcut's search of the track stops before the track's last record: the records after that point cannot be read"},
    {ProblemCode::SectorMissing,          "sector-missing",            Severity::Info,    "sector numbers are missing between the lowest and the highest R of a track"},
    {ProblemCode::RecordsHidden,          "records-hidden",            Severity::Info,    "a track's count is smaller than the records stored before the next track or the disk's end: readers do not see the others"},
    {ProblemCode::MixedDensity,           "mixed-density",             Severity::Warning, "a track holds records of both densities, single (FM, density byte 0x40) and double (MFM, 0x00): readers that take a track at one density refuse it or lose the records of the other"},
    {ProblemCode::DensityUnknown,         "density-unknown",           Severity::Warning, "a track holds records whose density byte is neither 0x00 (double density, MFM) nor 0x40 (single density, FM): readers differ on what the byte means"},
    {ProblemCode::CountBytesSwapped,      "count-bytes-swapped",       Severity::Warning, "a track's first record gives a sector count of 256 or more whose low byte is 0: likely the count stored high byte first (0x1000 for 16), a writer's fault that some readers take for the count it swaps to; tolvcut and d88info go by the count as stored"},
    {ProblemCode::TrackShared,            "track-shared",              Severity::Error,   "a track offset is the one a lower slot's track starts at: the two slots name one track, which d88info walks once, under the lower slot, and reports for the higher with the same records (its sectors listed under the lower slot alone); the message names that slot"},
    {ProblemCode::TrackInside,            "track-inside",              Severity::Error,   "a track offset is where a record of the track a lower slot lists last starts, after its first: the slot's records are those of that track from there on, which d88info does not walk again but reports from the records it holds, as a walk finds them (its sectors listed under the lower slot alone); the message names that slot and the record"},
    {ProblemCode::DuplicateSector,        "duplicate-sector",          Severity::Warning, "the same C, H, R, N twice in one track: readers take the first"},
    {ProblemCode::SizeMismatch,           "size-mismatch",             Severity::Warning, "a record's data size differs from the 128 << N bytes its size code says"},
    {ProblemCode::SectorStatus,           "sector-status",             Severity::Warning, "a record's status byte is nonzero and not 0x10: the sector did not read cleanly when dumped"},
    {ProblemCode::DeletedData,            "deleted-data",              Severity::Info,    "a record's deleted-data mark is set, or its status is 0x10"},
    {ProblemCode::AddressMismatch,        "address-mismatch",          Severity::Info,    "a record's C and H differ from those its slot holds in the disk's layout (C slot / 2 and H slot % 2, or on one-sided media laid out a track a slot, C slot and H 0)"},
    {ProblemCode::DeletedStatusDisagree,  "deleted-status-disagree",   Severity::Info,    "the deleted-data mark and the status byte disagree: status 0x10 without the mark, or the mark with status 0x00; readers that go by one or the other see different sectors"},
    {ProblemCode::CutShort,               "cut-short",                 Severity::Warning, "tolvcut would write fewer bytes of a catalogued file than the catalogue says, or none"},
    {ProblemCode::CutFileDamaged,         "cut-file-damaged",          Severity::Warning, "a file tolvcut would cut is read from records whose read failed (a status such as a CRC error, or a size that differs from their size code): it may not hold the game's bytes. A deleted mark or an address that comes twice is no damage"},
    {ProblemCode::TooManyProblems,        "too-many-problems",         Severity::Error,   "the inspection found 16,384 problems, the most d88info keeps (a file of tracks of thousands of damaged records): it lists no later problem of the disks, and its report ends with the disk where it found the last"},
    {ProblemCode::TooManyRecordsWalked,   "too-many-records-walked",   Severity::Error,   "the walk of a disk's tracks would pass 131,072 records, the most d88info walks on one disk, far more than any disk holds (a track table whose slots start inside one another's tracks of thousands of records): the slot whose walk would pass it and the slots after it are not listed, and the disk's report ends there; this problem is kept even past the most problems kept (a comparison walks every track; d88merge refuses such a disk)"},
};
// clang-format on

constexpr std::size_t ProblemKindCount = sizeof ProblemKinds / sizeof ProblemKinds[0];

// Gives a reference into the constant table, so it stays valid for the whole run and nothing is
// copied. MediaUnknown, for one, has the value 7 and gets ProblemKinds[7]. The code must be one of
// the enumerators: a number cast from elsewhere would index past the table.
constexpr const ProblemKind& problemKind(ProblemCode code) {
    return ProblemKinds[static_cast<std::size_t>(code)];
}

constexpr const char* severityName(Severity severity) {
    // Without a default case, a compiler that checks switches over enumerations can point out a
    // severity that has no word here.
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Info:
            return "info";
    }
    // Reached only by a value that is none of the enumerators; the empty word keeps the function
    // from running off its end without a result.
    return "";
}

// The table is in the order of the enumeration, so that problemKind can index it.
constexpr bool tableFollowsTheEnumeration() {
    // Catches rows that are exchanged, repeated or left out in the middle: if the row for code 7
    // were absent, index 7 would hold code 8 and the comparison would fail there.
    for (std::size_t i = 0; i < ProblemKindCount; ++i) {
        if (static_cast<std::size_t>(ProblemKinds[i].code) != i) {
            return false;
        }
    }
    // Catches what the loop cannot, a row absent from the very end, where all the rows present
    // still match their index. The last code has the value 35, so the table must have 36 rows.
    return ProblemKindCount == static_cast<std::size_t>(ProblemCode::TooManyRecordsWalked) + 1;
}
// Evaluated while compiling each source that includes this header, so a table out of step stops
// the build and costs nothing at run time.
static_assert(tableFollowsTheEnumeration(), "ProblemKinds lists every code in order");

}  // namespace d88info
