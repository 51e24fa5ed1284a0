#pragma once
// What a merge did, as plain data: for each disk which input each record
// came from, what was replaced and why, where the inputs disagree or are all
// damaged, and what tolvcut cuts from the merged disk. Built once while the
// disks are merged, then rendered as text for people or as JSON for scripts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "image/d88layout.h"
#include "inspection/recordaddress.h"

namespace d88merge {

// An input's name in the report: "A" for the first, "B" for the second, ...,
// "Z", then "AA", "AB", ... as spreadsheets name their columns.
std::string inputName(std::size_t input);

struct InputSummary {
    std::string path;  // as given
    std::size_t diskCount = 0;
    // The bytes of the file that no disk of its chain holds, which the
    // merged image lacks: after the chain ends (a disk whose size field is
    // less than its header, or bytes too few for one) or past what D88
    // positions reach. From `unreadFrom` on, `unreadBytes` of them.
    std::int64_t unreadFrom = 0;
    std::int64_t unreadBytes = 0;
};

// What one copy of a record is damaged by, for people: "data CRC error",
// "data size 0 for 256", "data cut short by the end of the file". The text
// is one of its disk's damage texts (DiskMerge::damageTexts), each held
// once: a track of thousands of damaged records names a few kinds of damage.
struct CopyDamage {
    std::size_t input;
    std::string_view what;
};

// A record of the merged disk whose copy is not the track's base's own: the
// base's was damaged, or undamaged copies of other inputs outvoted it.
struct Replacement {
    d88info::RecordAddress address;
    std::size_t from;  // the input the copy was taken from
    std::size_t base;  // the input whose copy it replaced
    std::string why;   // of the base's copy: "data CRC error", "outvoted by B, C"
};

// Undamaged copies whose data differ with no strict majority among them:
// the base's copy is kept.
struct Conflict {
    d88info::RecordAddress address;
    std::vector<std::size_t> inputs;  // those with an undamaged copy
    std::size_t kept;
};

// A record damaged in every input that holds it.
struct StillDamaged {
    d88info::RecordAddress address;
    std::vector<CopyDamage> copies;
    std::size_t kept;
    bool majority;  // a strict majority of the copies hold the same data
};

// A record that not every input holding the track holds.
struct PartialRecord {
    d88info::RecordAddress address;
    std::vector<std::size_t> holders;
    std::size_t from;  // the input whose copy the merged disk has
};

// A track slot that some inputs holding the disk have and others lack.
struct PartialTrack {
    std::int32_t slot;
    std::vector<std::size_t> holders;
    std::size_t base;
};

// Records of a track left out of the merged disk: the track would hold
// more than the 65,535 records a count can say.
struct LeftOut {
    std::int32_t slot;
    std::int64_t records;
};

// A record of a cut file's run taken from another input than its track's base.
struct FileSector {
    std::int32_t slot;
    std::int32_t r;
    std::size_t from;
};

// A file tolvcut cuts from the merged disk.
struct MergedFile {
    std::string name;
    std::int32_t bytes = 0;     // what tolvcut writes: 0 = the file is not cut
    std::int32_t expected = 0;  // what the catalogue says
    // Whole (all `expected` bytes) and read from no damaged record.
    bool clean = false;
    // The sectors of its run that came from another input than their
    // track's base.
    std::vector<FileSector> fromOthers;
    // As d88info says it: "1 damaged record: slot 26 R 6 data CRC error";
    // empty for no damage.
    std::string damage;
    // Where the run stopped short of the catalogue's length, for people.
    std::string stop;
};

// The most entries the report's lists of records (replaced, conflicts,
// damaged, partial records) hold over all disks together, as d88info keeps
// at most so many problems: an image of tracks of thousands of records each
// would otherwise make a report larger than memory. What is left out is
// counted, and the counts of what leaves the image not clean count every
// record.
constexpr std::size_t MaxListedRecords = 16384;

struct DiskMerge {
    std::int32_t index = 0;
    std::array<std::uint8_t, d88::DiskNameSize> name{};
    std::vector<std::size_t> holders;       // the inputs that hold the disk
    std::int64_t records = 0;               // in the merged disk
    std::vector<std::int64_t> recordsFrom;  // by input
    std::vector<Replacement> replaced;
    std::vector<Conflict> conflicts;
    std::vector<StillDamaged> damaged;
    // The texts the damaged copies name, each once; shared by the copies of
    // this report, so that their texts stay wherever it goes.
    std::shared_ptr<std::set<std::string>> damageTexts = std::make_shared<std::set<std::string>>();
    std::vector<PartialRecord> partialRecords;
    std::vector<PartialTrack> partialTracks;
    std::vector<LeftOut> leftOut;
    std::size_t damagedRecords = 0;   // damaged in every input, listed or not
    std::size_t conflictRecords = 0;  // in conflict, listed or not
    // Entries of the lists of records left out: the report had listed
    // MaxListedRecords.
    std::int64_t unlisted = 0;
    // The labels could not be read in every input, and the inputs' disk
    // names differ.
    bool namesDiffer = false;
    // tolvcut recognises the merged disk.
    bool recognised = false;
    // The merged disk was too large to be held for tolvcut's verdict (more
    // than HeldDiskSize bytes or MaxHeldRecords records): its files are not
    // judged.
    bool notJudged = false;
    std::string label;  // "title 1, disk A" once recognised
    std::vector<MergedFile> files;
};

// A rom of a catalogue of verified dumps that the merged image, or one of
// its disks as a file of its own, is (same) or has the name and size of
// with other bytes.
struct MergeMatch {
    std::int32_t disk = -1;  // -1: the whole image
    bool same = true;
    std::string list;
    std::string entry;
    std::string description;
    std::string rom;
};

struct MergeReport {
    std::string output;  // OUT as given
    std::vector<InputSummary> inputs;
    bool diskCountsDiffer = false;
    std::vector<DiskMerge> disks;
    // The counts of what leaves the merged image not clean.
    std::size_t damagedRecords = 0;
    std::size_t conflicts = 0;
    std::size_t damagedFiles = 0;  // cut from damaged records, or short
    std::int64_t leftOut = 0;      // records with no room in their merged track
    std::size_t unreadInputs = 0;  // inputs with bytes the merge cannot read
    // The merged image's SHA-1, lower-case hex, read back from the finished
    // file (its header is written last); empty in a build without libgcrypt.
    std::string sha1;
    // With --match: the roms the merged image matches; `matched` false
    // without --match, and the report says nothing of catalogues.
    bool matched = false;
    std::vector<MergeMatch> matches;

    bool clean() const {
        return damagedRecords == 0 && conflicts == 0 && damagedFiles == 0 && leftOut == 0 &&
               unreadInputs == 0;
    }
};

}  // namespace d88merge
