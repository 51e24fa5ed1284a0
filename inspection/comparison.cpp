#include "inspection/comparison.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "inspection/addresskey.h"
#include "inspection/memorybytes.h"
#include "inspection/tracklisting.h"
#include "series/catalogue.h"
#include "series/labelsector.h"

namespace d88info {

namespace {

using d88::SectorRecordInfo;
using d88info::addressKey;

constexpr std::uint32_t addressKey(const Difference& difference) {
    const RecordAddress& at = difference.at;
    return d88info::addressKey(at.c, at.h, at.r, at.n);
}

// The bytes of each file are compared a piece at a time, each piece held by
// the file's window: at most this much, and at most what a window lends.
constexpr std::size_t ComparedPiece = std::size_t{1} << 20;

std::size_t pieceOf(ImageWindow& a, ImageWindow& b, std::int64_t left) {
    return static_cast<std::size_t>(std::min<std::int64_t>(
        left, static_cast<std::int64_t>(std::min({ComparedPiece, a.capacity(), b.capacity()}))));
}

// How many of `length` bytes of a file from `start` the file holds.
std::int64_t heldLength(const ImageWindow& image, std::int64_t start, std::int64_t length) {
    if (start < 0 || length <= 0 || start >= image.size()) {
        return 0;
    }
    return std::min(length, image.size() - start);
}

// How many bytes of `a` and `b` differ, and where the first of them is:
// where one side is shorter, the bytes past its end differ.
struct ByteDifference {
    std::int64_t count;
    std::int64_t firstAt;
};

// The bytes [startA, startA + lengthA) of A against [startB, startB +
// lengthB) of B, each as far as its file holds them.
ByteDifference differingBytes(ImageWindow& a, std::int64_t startA, std::int64_t lengthA,
                              ImageWindow& b, std::int64_t startB, std::int64_t lengthB) {
    lengthA = heldLength(a, startA, lengthA);
    lengthB = heldLength(b, startB, lengthB);
    const std::int64_t common = std::min(lengthA, lengthB);
    ByteDifference difference{std::max(lengthA, lengthB) - common, common};
    bool found = false;
    for (std::int64_t done = 0; done < common;) {
        const std::size_t piece = pieceOf(a, b, common - done);
        const ByteSpan x = a.view(startA + done, piece);
        const ByteSpan y = b.view(startB + done, piece);
        if (x.size < piece || y.size < piece) {
            break;  // a read failed: the window says so, and the report stops
        }
        if (std::memcmp(x.bytes, y.bytes, piece) != 0) {
            for (std::size_t i = 0; i < piece; ++i) {
                if (x.bytes[i] != y.bytes[i]) {
                    ++difference.count;
                    if (!found) {
                        difference.firstAt = done + static_cast<std::int64_t>(i);
                        found = true;
                    }
                }
            }
        }
        done += static_cast<std::int64_t>(piece);
    }
    return difference;
}

// Whether the `length` bytes from `startA` of A are those from `startB` of
// B, both files holding them all.
bool sameBytesAt(ImageWindow& a, std::int64_t startA, ImageWindow& b, std::int64_t startB,
                 std::int64_t length) {
    if (heldLength(a, startA, length) != length || heldLength(b, startB, length) != length) {
        return false;
    }
    for (std::int64_t done = 0; done < length;) {
        const std::size_t piece = pieceOf(a, b, length - done);
        const ByteSpan x = a.view(startA + done, piece);
        const ByteSpan y = b.view(startB + done, piece);
        if (x.size < piece || y.size < piece || std::memcmp(x.bytes, y.bytes, piece) != 0) {
            return false;
        }
        done += static_cast<std::int64_t>(piece);
    }
    return true;
}

// Where the chain of disks of `report` ends in the file of `size` bytes:
// after the last disk's header, and as far as its size field reaches.
std::int64_t chainEnd(const ImageReport& report, std::size_t size) {
    if (report.disks.empty()) {
        return 0;
    }
    const DiskReport& last = report.disks.back();
    return std::min(static_cast<std::int64_t>(size),
                    last.offset + std::max<std::int64_t>(d88::DiskHeaderSize, last.bytesPresent));
}

Difference recordDifference(DifferenceKind kind, std::int32_t slot,
                            const SectorRecordInfo& record) {
    return Difference{kind, RecordAddress{slot, record.c, record.h, record.r, record.n}};
}

// Whether the inspection found a problem of severity error or warning on
// each disk of `report`: the disks tolvcut's reads may lead beyond.
std::vector<bool> troubledDisks(const ImageReport& report) {
    std::vector<bool> troubled(report.disks.size());
    for (const Problem& problem : report.problems) {
        const bool serious = problemKind(problem.code).severity != Severity::Info;
        if (serious && problem.disk && *problem.disk >= 0 &&
            static_cast<std::size_t>(*problem.disk) < troubled.size()) {
            troubled[static_cast<std::size_t>(*problem.disk)] = true;
        }
    }
    return troubled;
}

// One of the two images: its window and reader, and what the comparison
// keeps of it between its steps.
struct ImageSide {
    explicit ImageSide(ComparedFile file) : window(file.window), reader(file.reader) {}

    ImageWindow& window;
    d88::D88Image& reader;
    bool troubled = false;                  // the disk compared now
    std::vector<SectorRecordInfo> records;  // of the track listed last
    std::int32_t listedSlot = -1;           // the lowest slot of that track, -1 for none
    std::vector<std::uint8_t> run;          // of the file read last
};

}  // namespace

class DiskPairComparer::Comparer {
public:
    Comparer(ComparedFile a, ComparedFile b, std::size_t listRoom)
        : sideA_(a), sideB_(b), listRoom_(listRoom) {}

    DiskComparison compareDisks(std::int32_t index, const DiskReport* a, bool troubledA,
                                const DiskReport* b, bool troubledB) {
        DiskComparison disk{index, a, b, {}, 0, {}};
        sideA_.troubled = troubledA;
        sideB_.troubled = troubledB;
        disk_ = &disk;
        if (a != nullptr && b != nullptr && sameDisks(*a, *b)) {
            pairFiles(disk);
            for (FileComparison& file : disk.files) {
                file.same = file.bytes(Side::A) == file.bytes(Side::B);
            }
            return disk;
        }
        // The tracks of both disks are listed with the disks made current.
        const bool listedA = a != nullptr && selectDisk(sideA_, *a);
        const bool listedB = b != nullptr && selectDisk(sideB_, *b);
        sideA_.listedSlot = -1;
        sideB_.listedSlot = -1;
        static const std::vector<TrackReport> none;
        const std::vector<TrackReport>& tracksA = a != nullptr ? a->tracks : none;
        const std::vector<TrackReport>& tracksB = b != nullptr ? b->tracks : none;
        // Both lists are in slot order.
        auto ta = tracksA.begin();
        auto tb = tracksB.begin();
        while (ta != tracksA.end() || tb != tracksB.end()) {
            if (tb == tracksB.end() || (ta != tracksA.end() && ta->slot < tb->slot)) {
                note(Difference{DifferenceKind::TrackOnlyInA, RecordAddress{ta->slot}});
                ++ta;
            } else if (ta == tracksA.end() || tb->slot < ta->slot) {
                note(Difference{DifferenceKind::TrackOnlyInB, RecordAddress{tb->slot}});
                ++tb;
            } else {
                if (!comparedBefore(*ta, *tb)) {
                    listTrack(sideA_, listedA, *ta);
                    listTrack(sideB_, listedB, *tb);
                    compareTracks(ta->slot, sideA_.records, sideB_.records);
                }
                ++ta;
                ++tb;
            }
        }
        compared_.clear();
        pairFiles(disk);
        for (FileComparison& file : disk.files) {
            file.same = sameBytes(disk, file);
        }
        for (ImageSide* side : {&sideA_, &sideB_}) {
            letGoIfLarge(side->records);
        }
        letGoIfLarge(orderA_);
        letGoIfLarge(orderB_);
        return disk;
    }

private:
    // Lists `difference`, or counts it where the list is full.
    void note(const Difference& difference) {
        if (listRoom_ > 0) {
            --listRoom_;
            disk_->differences.push_back(difference);
        } else {
            ++disk_->unlisted;
        }
    }

    // Two disks whose bytes are the same hold the same records, and tolvcut
    // reads the same from both: unless something on either leads its reads
    // beyond the disk (a record or a search that runs past its end, a track
    // that starts there), which the inspection reports as an error or a
    // warning. Nearly every disk of two dumps of one set is decided here,
    // without listing a record.
    bool sameDisks(const DiskReport& a, const DiskReport& b) {
        if (a.sizeField != b.sizeField || a.bytesPresent != b.bytesPresent || sideA_.troubled ||
            sideB_.troubled) {
            return false;
        }
        return sameBytesAt(sideA_.window, a.offset, sideB_.window, b.offset, a.bytesPresent);
    }

    // Whether the tracks `a` and `b` of one slot are a pair compared already:
    // each the track of a lower slot (track-shared), and those two lower
    // slots' tracks a pair compared. Their differences are those of that
    // pair, listed under its slot; a table whose slots all name one track is
    // compared once, not once a slot. Else the pair is noted, under the
    // lower slots whose tracks they are.
    bool comparedBefore(const TrackReport& a, const TrackReport& b) {
        const std::pair<std::int32_t, std::int32_t> pair{a.sharedWith.value_or(a.slot),
                                                         b.sharedWith.value_or(b.slot)};
        if (a.sharedWith && b.sharedWith &&
            std::find(compared_.begin(), compared_.end(), pair) != compared_.end()) {
            return true;
        }
        compared_.push_back(pair);
        return false;
    }

    static bool selectDisk(ImageSide& side, const DiskReport& disk) {
        return disk.offset <= d88::MaxImagePosition &&
               side.reader.selectDiskAt(static_cast<std::int32_t>(disk.offset));
    }

    // The records of `track` of the side's current disk: those the
    // inspection lists, listed as it lists them. None where the inspection
    // lists none (an offset inside the disk header, say, which a listing
    // would take for a track all the same), or where the disk could not be
    // made current.
    // A track several slots name (track-shared) is listed once while its
    // slots come one after another: a table whose slots all name one track
    // of 65,535 records, compared with one of other tracks, would else be
    // walked once a slot.
    static void listTrack(ImageSide& side, bool selected, const TrackReport& track) {
        if (!selected || !track.listed) {
            side.records.clear();
            side.listedSlot = -1;
            return;
        }
        const std::int32_t lowest = track.sharedWith.value_or(track.slot);
        if (lowest == side.listedSlot) {
            return;
        }
        const d88::TrackListing listing = listTrackRecords(side.reader, track.slot, side.records);
        side.records.resize(static_cast<std::size_t>(listing.records));
        side.listedSlot = lowest;
    }

    void compareTracks(std::int32_t slot, const std::vector<SectorRecordInfo>& a,
                       const std::vector<SectorRecordInfo>& b) {
        if (sameTrackBytes(a, b)) {
            return;
        }
        std::vector<Difference>& differences = disk_->differences;
        const std::size_t first = differences.size();
        // A record differs in three ways at most (data or size, status,
        // deletion). Where the list may fill up within this track, the
        // records are walked in address order below, so that those listed
        // are the first.
        constexpr std::size_t MostPerRecord = 3;
        if (a.size() == b.size() && listRoom_ >= MostPerRecord * a.size() &&
            std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                return addressKey(x) == addressKey(y);
            })) {
            // Nearly always: the same addresses in the same order.
            for (std::size_t i = 0; i < a.size(); ++i) {
                compareRecords(slot, a[i], b[i]);
            }
            // In address order, where the track stores them otherwise; the
            // repeats of an address stay in their order.
            std::stable_sort(differences.begin() + static_cast<std::ptrdiff_t>(first),
                             differences.end(), [](const Difference& x, const Difference& y) {
                                 return addressKey(x) < addressKey(y);
                             });
            return;
        }
        sortByAddress(a, orderA_);
        sortByAddress(b, orderB_);
        constexpr std::uint64_t End = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < orderA_.size() || j < orderB_.size()) {
            const std::uint64_t keyA = i < orderA_.size() ? addressKey(a[orderA_[i]]) : End;
            const std::uint64_t keyB = j < orderB_.size() ? addressKey(b[orderB_[j]]) : End;
            if (keyA == keyB) {
                compareRecords(slot, a[orderA_[i++]], b[orderB_[j++]]);
            } else if (keyA < keyB) {
                note(recordDifference(DifferenceKind::OnlyInA, slot, a[orderA_[i++]]));
            } else {
                note(recordDifference(DifferenceKind::OnlyInB, slot, b[orderB_[j++]]));
            }
        }
    }

    // Whether two tracks hold the same records, header and data, byte for
    // byte: the records of a track lie back to back, so one comparison of
    // the bytes they cover tells. Nearly every track of two dumps of one
    // disk is decided here.
    bool sameTrackBytes(const std::vector<SectorRecordInfo>& a,
                        const std::vector<SectorRecordInfo>& b) {
        if (a.size() != b.size()) {
            return false;
        }
        if (a.empty()) {
            return true;
        }
        const std::int64_t startA = a.front().offset;
        const std::int64_t startB = b.front().offset;
        const std::int64_t lengthA = heldLength(sideA_.window, startA, trackEnd(a) - startA);
        const std::int64_t lengthB = heldLength(sideB_.window, startB, trackEnd(b) - startB);
        return lengthA == lengthB &&
               sameBytesAt(sideA_.window, startA, sideB_.window, startB, lengthA);
    }

    static std::int64_t trackEnd(const std::vector<SectorRecordInfo>& records) {
        return static_cast<std::int64_t>(records.back().offset) + d88::SectorHeaderSize +
               records.back().dataSize;
    }

    // The indices of `records` by address, repeats of one address in stored order.
    static void sortByAddress(const std::vector<SectorRecordInfo>& records,
                              std::vector<std::size_t>& order) {
        order.resize(records.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return addressKey(records[x]) < addressKey(records[y]);
        });
    }

    void compareRecords(std::int32_t slot, const SectorRecordInfo& a, const SectorRecordInfo& b) {
        if (a.dataSize == b.dataSize) {
            // A record's data, cut where the file ends.
            const ByteDifference bytes = differingBytes(
                sideA_.window, std::int64_t{a.offset} + d88::SectorHeaderSize, a.dataSize,
                sideB_.window, std::int64_t{b.offset} + d88::SectorHeaderSize, b.dataSize);
            if (bytes.count > 0) {
                Difference difference = recordDifference(DifferenceKind::Data, slot, a);
                // A data size is a 16-bit field: both fit.
                difference.valueA = static_cast<std::int32_t>(bytes.count);
                difference.valueB = static_cast<std::int32_t>(bytes.firstAt);
                note(difference);
            }
        }
        const auto compare = [&](DifferenceKind kind, std::int32_t valueA, std::int32_t valueB) {
            if (valueA != valueB) {
                Difference difference = recordDifference(kind, slot, a);
                difference.valueA = valueA;
                difference.valueB = valueB;
                note(difference);
            }
        };
        compare(DifferenceKind::Status, a.status, b.status);
        compare(DifferenceKind::Deleted, a.deletedMark, b.deletedMark);
        compare(DifferenceKind::Size, a.dataSize, b.dataSize);
    }

    // A's planned files, then those only B's plan has, by name.
    static void pairFiles(DiskComparison& disk) {
        const auto recognised = [](const DiskReport* d) {
            return d != nullptr && d->tolvcut.kind == VerdictKind::Recognised;
        };
        if (!recognised(disk.diskA) && !recognised(disk.diskB)) {
            return;
        }
        const auto planned = [](const DiskReport* d) -> const std::vector<PlannedFile>& {
            static const std::vector<PlannedFile> none;
            return d != nullptr ? d->tolvcut.files : none;
        };
        for (const PlannedFile& file : planned(disk.diskA)) {
            disk.files.push_back(FileComparison{file.name, &file, nullptr});
        }
        for (const PlannedFile& file : planned(disk.diskB)) {
            const auto known =
                std::find_if(disk.files.begin(), disk.files.end(),
                             [&](const FileComparison& f) { return f.name == file.name; });
            if (known != disk.files.end()) {
                known->fileB = &file;
            } else {
                disk.files.push_back(FileComparison{file.name, nullptr, &file});
            }
        }
    }

    // Whether tolvcut would write the same bytes from both sides: each
    // side's run read again, with the very call tolvcut makes.
    bool sameBytes(const DiskComparison& disk, const FileComparison& file) {
        if (file.bytes(Side::A) != file.bytes(Side::B)) {
            return false;
        }
        if (file.bytes(Side::A) == 0) {
            return true;  // no file from either
        }
        const std::int32_t bytes = file.bytes(Side::A);
        return readRun(sideA_, *disk.diskA, file.name, bytes) &&
               readRun(sideB_, *disk.diskB, file.name, bytes) &&
               std::equal(sideA_.run.begin(), sideA_.run.begin() + bytes, sideB_.run.begin());
    }

    // Reads the run of the planned file `name` of `disk` into `side.run`, as
    // tolvcut does: false unless it yields the `bytes` the verdict found.
    static bool readRun(ImageSide& side, const DiskReport& disk, const std::string& name,
                        std::int32_t bytes) {
        const Verdict& verdict = disk.tolvcut;
        const series::ExtractionPlan* plan =
            verdict.kind == VerdictKind::Recognised
                ? series::extractionPlan(verdict.title, static_cast<char>(*verdict.letter))
                : nullptr;
        if (plan == nullptr || !side.reader.selectDisk(disk.index)) {
            return false;
        }
        series::PlannedFile files[series::MaxPlannedFiles];
        const int count = series::listPlannedFiles(*plan, files);
        const auto planned = std::find_if(
            files, files + count, [&](const series::PlannedFile& f) { return name == f.name; });
        if (planned == files + count || planned->entry.length < bytes) {
            return false;
        }
        side.reader.setSectorRange(series::FirstSectorNumber, series::LastSectorNumber);
        side.run.resize(static_cast<std::size_t>(planned->entry.length));
        const series::SectorAddress first = series::firstSectorOf(planned->entry);
        return side.reader.readRun(first.track, first.c, first.h, first.r, first.n, side.run.data(),
                                   planned->entry.length) == bytes;
    }

    ImageSide sideA_;
    ImageSide sideB_;
    DiskComparison* disk_ = nullptr;  // the pair compared now
    std::size_t listRoom_;            // the differences still to be listed
    std::vector<std::size_t> orderA_;
    std::vector<std::size_t> orderB_;
    // The pairs of tracks the current disks have had compared, each by the
    // lowest slots whose tracks they are: at most a slot's each.
    std::vector<std::pair<std::int32_t, std::int32_t>> compared_;
};

DiskPairComparer::DiskPairComparer(ComparedFile a, ComparedFile b, std::size_t listRoom)
    : comparer_(std::make_unique<Comparer>(a, b, listRoom)) {}

DiskPairComparer::~DiskPairComparer() = default;

DiskComparison DiskPairComparer::compare(std::int32_t index, const DiskReport* a, bool troubledA,
                                         const DiskReport* b, bool troubledB) {
    return comparer_->compareDisks(index, a, troubledA, b, troubledB);
}

TrailingComparison compareTrailingBytes(ImageWindow& a, std::int64_t endA, ImageWindow& b,
                                        std::int64_t endB) {
    const ByteDifference difference =
        differingBytes(a, endA, a.size() - endA, b, endB, b.size() - endB);
    TrailingComparison trailing;
    trailing.bytesA = a.size() - endA;
    trailing.bytesB = b.size() - endB;
    trailing.differing = difference.count;
    trailing.firstAt = difference.count > 0 ? difference.firstAt : 0;
    return trailing;
}

bool anyTrouble(ProblemRange problems) {
    return std::any_of(problems.begin(), problems.end(), [](const Problem& problem) {
        return problemKind(problem.code).severity != Severity::Info;
    });
}

ImageComparison compareImages(const ImageReport& a, ImageBytes bytesA, const ImageReport& b,
                              ImageBytes bytesB, std::size_t listRoom) {
    ImageComparison comparison;
    comparison.a = &a;
    comparison.b = &b;
    comparison.identical = a.disks.size() == b.disks.size();
    MemoryBytes memoryA(bytesA.data, bytesA.size);
    MemoryBytes memoryB(bytesB.data, bytesB.size);
    ImageWindow windowA(memoryA);
    ImageWindow windowB(memoryB);
    d88::D88Image readerA;
    d88::D88Image readerB;
    readerA.openSource(windowA);
    readerB.openSource(windowB);
    DiskPairComparer comparer(ComparedFile{windowA, readerA}, ComparedFile{windowB, readerB},
                              listRoom);
    const std::vector<bool> troubledA = troubledDisks(a);
    const std::vector<bool> troubledB = troubledDisks(b);
    const std::size_t count = std::max(a.disks.size(), b.disks.size());
    comparison.disks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const DiskReport* diskA = i < a.disks.size() ? &a.disks[i] : nullptr;
        const DiskReport* diskB = i < b.disks.size() ? &b.disks[i] : nullptr;
        if (diskA != nullptr) {
            windowA.beginDisk(diskA->offset, diskA->offset + diskA->sizeField);
        }
        if (diskB != nullptr) {
            windowB.beginDisk(diskB->offset, diskB->offset + diskB->sizeField);
        }
        comparison.disks.push_back(comparer.compare(static_cast<std::int32_t>(i), diskA,
                                                    diskA == nullptr || troubledA[i], diskB,
                                                    diskB == nullptr || troubledB[i]));
        const DiskComparison& disk = comparison.disks.back();
        comparison.identical =
            comparison.identical && disk.differenceCount() == 0 && countDifferingFiles(disk) == 0;
    }
    comparison.trailing =
        compareTrailingBytes(windowA, chainEnd(a, bytesA.size), windowB, chainEnd(b, bytesB.size));
    comparison.identical = comparison.identical && !comparison.trailing.differs();
    return comparison;
}

std::size_t countDifferingFiles(const DiskComparison& disk) {
    return static_cast<std::size_t>(std::count_if(disk.files.begin(), disk.files.end(),
                                                  [](const FileComparison& f) { return !f.same; }));
}

bool cutsWholeAndClean(const FileComparison& file, Side side) {
    const PlannedFile* planned = side == Side::A ? file.fileA : file.fileB;
    return planned != nullptr && planned->bytes > 0 && planned->bytes >= planned->expected &&
           planned->damage.empty();
}

Take takeFrom(const FileComparison& file) {
    if (file.same) {
        return Take::Same;
    }
    const bool a = cutsWholeAndClean(file, Side::A);
    const bool b = cutsWholeAndClean(file, Side::B);
    if (a == b) {
        return Take::Neither;
    }
    return a ? Take::A : Take::B;
}

namespace {

// The damage of a run holds a record whose read failed: an entry other
// than a mark, which says what the disk holds and nothing of the read.
bool holdsFailedRead(const std::vector<RecordDamage>& damage) {
    return std::any_of(damage.begin(), damage.end(), [](const RecordDamage& record) {
        return record.code != ProblemCode::DeletedData &&
               record.code != ProblemCode::DuplicateSector;
    });
}

}  // namespace

bool bothDamaged(const FileComparison& file) {
    return holdsFailedRead(file.damage(Side::A)) && holdsFailedRead(file.damage(Side::B));
}

}  // namespace d88info
