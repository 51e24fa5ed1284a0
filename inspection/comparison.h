#pragma once
// Two image files compared, as plain data: for each pair of disks (by index)
// the records that differ, and for each file tolvcut would cut from either
// whether it would write the same bytes from both. Built from the two
// inspections and the files' bytes, then rendered as text or as JSON. The
// records of a pair of disks are listed, and tolvcut's runs read again, only
// where the disks' bytes differ (or where either disk holds something that
// leads reads beyond it): two dumps of one set differ in few disks, if any.
//
// The two files are read in step, a pair of disks at a time, each through
// a window of its own (imagewindow.h): the pair is compared while the
// windows hold it, rendered, and let go (DiskPairComparer).
//
// Within a track slot the records are paired by their address (C, H, R, N),
// first with first, second with second where an address repeats; what is not
// compared is the order of the records, their sector counts and density
// bytes, and the disks' header fields.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/d88image.h"
#include "inspection/imagewindow.h"
#include "inspection/recordaddress.h"
#include "inspection/report.h"

namespace d88info {

// The two files, as the comparison names them: A first, B second.
enum class Side { A, B };

enum class DifferenceKind {
    Data,          // same address, same data size, other bytes
    Status,        // another status byte
    Deleted,       // another deleted-data mark
    Size,          // another data size (the bytes are then not compared)
    OnlyInA,       // the record is on side A only
    OnlyInB,       // the record is on side B only
    TrackOnlyInA,  // the slot's track offset is 0 on side B
    TrackOnlyInB,  // the slot's track offset is 0 on side A
};

constexpr bool isWholeTrack(DifferenceKind kind) {
    return kind == DifferenceKind::TrackOnlyInA || kind == DifferenceKind::TrackOnlyInB;
}

struct Difference {
    DifferenceKind kind;
    // The record's slot and address; for a whole track the slot alone, the
    // address all 0.
    RecordAddress at;
    // The two values of a status, deleted or size difference; for a data
    // difference the bytes that differ and the index of the first of them.
    std::int32_t valueA = 0;
    std::int32_t valueB = 0;
};

// One file tolvcut would cut from the disk on either side, by name.
struct FileComparison {
    std::string name;
    // The planned file of each side, or null where that side's disk has
    // no such file (not recognised, or another title's plan).
    const PlannedFile* fileA = nullptr;
    const PlannedFile* fileB = nullptr;
    // tolvcut would write the same bytes from both (or nothing from either).
    bool same = false;

    std::int32_t bytes(Side side) const {
        const PlannedFile* file = side == Side::A ? fileA : fileB;
        return file != nullptr ? file->bytes : 0;
    }
    // The damaged records of the side's run, in the run's order.
    const std::vector<RecordDamage>& damage(Side side) const {
        static const std::vector<RecordDamage> none;
        const PlannedFile* file = side == Side::A ? fileA : fileB;
        return file != nullptr ? file->damage : none;
    }
};

// The differences a comparison lists, over all its pairs of disks together:
// two unrelated images may differ in every record of every slot, and a list
// of them all would grow with slots times records. Those past it are counted.
constexpr std::size_t MaxListedDifferences = 16384;

struct DiskComparison {
    std::int32_t index;
    // The disk of each side, or null past the end of that side's chain.
    const DiskReport* diskA = nullptr;
    const DiskReport* diskB = nullptr;
    // In slot order; within a slot by address, then by what differs: the
    // first of the comparison's differences, up to MaxListedDifferences.
    std::vector<Difference> differences;
    // The differences after those, counted and not listed.
    std::size_t unlisted = 0;
    // When tolvcut recognises the disk on either side: A's files in its
    // order, then those only B's plan has.
    std::vector<FileComparison> files;

    // Every difference, those listed and those counted alone.
    std::size_t differenceCount() const { return differences.size() + unlisted; }
};

// The bytes of each file after the end of its chain of disks: after the
// last disk's header and as far as its size field reaches (the whole file
// where it holds no disk). Garbage appended to one copy, or a tail that the
// chain leaves out, is a difference of the files though no disk holds it.
struct TrailingComparison {
    std::int64_t bytesA = 0;
    std::int64_t bytesB = 0;
    // The bytes that differ, those past the end of the shorter side's
    // included, and the index of the first of them.
    std::int64_t differing = 0;
    std::int64_t firstAt = 0;

    bool differs() const { return differing > 0; }
};

struct ImageComparison {
    const ImageReport* a = nullptr;
    const ImageReport* b = nullptr;
    std::vector<DiskComparison> disks;  // as many as the longer chain holds
    TrailingComparison trailing;
    // The same disks with the same records and bytes, the same files cut,
    // and the same bytes after the last disk.
    bool identical = true;
};

// The bytes of an image file that a caller holds in memory.
struct ImageBytes {
    const std::uint8_t* data;
    std::size_t size;
};

// One of the two files as the comparison reads it: the window over it and
// the reader on that window.
struct ComparedFile {
    ImageWindow& window;
    d88::D88Image& reader;
};

// Compares pairs of disks of two files, in step; the pairs together list
// at most `listRoom` differences.
class DiskPairComparer {
public:
    DiskPairComparer(ComparedFile a, ComparedFile b, std::size_t listRoom = MaxListedDifferences);
    ~DiskPairComparer();
    DiskPairComparer(const DiskPairComparer&) = delete;
    DiskPairComparer& operator=(const DiskPairComparer&) = delete;

    // The disks of index `index` of both files, null where that file's
    // chain has none; each with whether its inspection found a problem of
    // severity error or warning on it (what may lead tolvcut's reads beyond
    // the disk). The comparison refers to both reports, which must outlive
    // it.
    DiskComparison compare(std::int32_t index, const DiskReport* a, bool troubledA,
                           const DiskReport* b, bool troubledB);

private:
    class Comparer;
    std::unique_ptr<Comparer> comparer_;
};

// The bytes of both files after their chains, which end at `endA` and `endB`.
TrailingComparison compareTrailingBytes(ImageWindow& a, std::int64_t endA, ImageWindow& b,
                                        std::int64_t endB);

// Whether any of `problems` is of severity error or warning.
bool anyTrouble(ProblemRange problems);

// Compares `a` with `b`, the whole inspections of the bytes `bytesA` and
// `bytesB` (with or without their sectors listed), as DiskPairComparer
// compares them pair by pair, listing at most `listRoom` differences: for
// the tests, and tools that hold both images in memory. The comparison refers to both reports,
// which must outlive it.
ImageComparison compareImages(const ImageReport& a, ImageBytes bytesA, const ImageReport& b,
                              ImageBytes bytesB, std::size_t listRoom = MaxListedDifferences);

// The number of files in `disk` that tolvcut would not write alike.
std::size_t countDifferingFiles(const DiskComparison& disk);

// Whether tolvcut would cut the file from `side` whole and clean: all the
// bytes the catalogue says, from records that all read cleanly.
bool cutsWholeAndClean(const FileComparison& file, Side side);

// Which dump to take a file from: the one tolvcut would cut it from whole
// and clean, where the other would not; none where both would or neither
// would, as then nothing tells which bytes are the game's.
enum class Take {
    Same,  // both would write the same bytes
    A,
    B,
    Neither,  // they differ, and neither is known to be the right one
};
Take takeFrom(const FileComparison& file);

// Whether both sides' copy of the file holds bytes of a failed read: each
// side's run reads a record whose read failed (its status says so, or its
// data size is not its size code's; image/recordread.h), whatever `same`
// says. Where the bytes are the same, neither copy is known to be the
// game's: the disk needs dumping again. A deleted-data mark or a repeated
// address alone is no failed read.
bool bothDamaged(const FileComparison& file);

}  // namespace d88info
