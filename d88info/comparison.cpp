#include "d88info/comparison.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "series/catalogue.h"
#include "series/labelsector.h"

namespace d88info {

namespace {

using d88::SectorRecordInfo;

// C, H, R and N (bytes each) in one number, ordered as the four in turn.
constexpr std::uint32_t addressKey(const SectorRecordInfo& record) {
    return static_cast<std::uint32_t>(record.c) << 24 | static_cast<std::uint32_t>(record.h) << 16 |
           static_cast<std::uint32_t>(record.r) << 8 | static_cast<std::uint32_t>(record.n);
}

constexpr std::uint32_t addressKey(const Difference& difference) {
    return static_cast<std::uint32_t>(difference.c) << 24 |
           static_cast<std::uint32_t>(difference.h) << 16 |
           static_cast<std::uint32_t>(difference.r) << 8 | static_cast<std::uint32_t>(difference.n);
}

struct Span {
    const std::uint8_t* bytes;
    std::size_t size;
};

// `length` bytes from `start` of the image, as far as the file holds them.
Span bytesAt(ImageBytes image, std::int64_t start, std::int64_t length) {
    const auto size = static_cast<std::int64_t>(image.size);
    if (start < 0 || length <= 0 || start >= size) {
        return Span{nullptr, 0};
    }
    return Span{image.data + start, static_cast<std::size_t>(std::min(length, size - start))};
}

// A record's data, cut where the file ends.
Span recordData(ImageBytes image, const SectorRecordInfo& record) {
    return bytesAt(image, static_cast<std::int64_t>(record.offset) + d88::SectorHeaderSize,
                   record.dataSize);
}

// How many bytes of `a` and `b` differ, and where the first of them is:
// where one side is shorter, the bytes past its end differ.
struct ByteDifference {
    std::size_t count;
    std::size_t firstAt;
};

ByteDifference differingBytes(Span a, Span b) {
    const std::size_t common = std::min(a.size, b.size);
    ByteDifference difference{std::max(a.size, b.size) - common, common};
    for (std::size_t i = common; i-- > 0;) {
        if (a.bytes[i] != b.bytes[i]) {
            ++difference.count;
            difference.firstAt = i;
        }
    }
    return difference;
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

// The bytes after the chains of both files, side by side.
TrailingComparison compareTrailingBytes(const ImageReport& a, ImageBytes bytesA,
                                        const ImageReport& b, ImageBytes bytesB) {
    const auto after = [](const ImageReport& report, ImageBytes image) {
        const std::int64_t end = chainEnd(report, image.size);
        return Span{image.data + end, image.size - static_cast<std::size_t>(end)};
    };
    const Span spanA = after(a, bytesA);
    const Span spanB = after(b, bytesB);
    const ByteDifference difference = differingBytes(spanA, spanB);
    TrailingComparison trailing;
    trailing.bytesA = static_cast<std::int64_t>(spanA.size);
    trailing.bytesB = static_cast<std::int64_t>(spanB.size);
    trailing.differing = static_cast<std::int64_t>(difference.count);
    trailing.firstAt = difference.count > 0 ? static_cast<std::int64_t>(difference.firstAt) : 0;
    return trailing;
}

Difference recordDifference(DifferenceKind kind, std::int32_t slot,
                            const SectorRecordInfo& record) {
    Difference difference{kind, slot};
    difference.c = record.c;
    difference.h = record.h;
    difference.r = record.r;
    difference.n = record.n;
    return difference;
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

// One of the two images: its bytes, the reader on them, and the disks its
// inspection found trouble on.
struct ImageSide {
    ImageSide(const ImageReport& inspected, ImageBytes image)
        : bytes(image), troubled(troubledDisks(inspected)) {
        reader.openBytes(bytes.data, bytes.size);
    }

    bool isTroubled(std::int32_t disk) const {
        return disk < 0 || static_cast<std::size_t>(disk) >= troubled.size() ||
               troubled[static_cast<std::size_t>(disk)];
    }

    ImageBytes bytes;
    std::vector<bool> troubled;
    d88::D88Image reader;
    std::vector<SectorRecordInfo> records;  // of the track listed last
    std::vector<std::uint8_t> run;          // of the file read last
};

class Comparer {
public:
    Comparer(ImageSide& a, ImageSide& b) : a_(a.bytes), b_(b.bytes), sideA_(a), sideB_(b) {}

    DiskComparison compareDisks(std::int32_t index, const DiskReport* a, const DiskReport* b) {
        DiskComparison disk{index, a, b, {}, {}};
        differences_ = &disk.differences;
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
        static const std::vector<TrackReport> none;
        const std::vector<TrackReport>& tracksA = a != nullptr ? a->tracks : none;
        const std::vector<TrackReport>& tracksB = b != nullptr ? b->tracks : none;
        // Both lists are in slot order.
        auto ta = tracksA.begin();
        auto tb = tracksB.begin();
        while (ta != tracksA.end() || tb != tracksB.end()) {
            if (tb == tracksB.end() || (ta != tracksA.end() && ta->slot < tb->slot)) {
                differences_->push_back(Difference{DifferenceKind::TrackOnlyInA, ta->slot});
                ++ta;
            } else if (ta == tracksA.end() || tb->slot < ta->slot) {
                differences_->push_back(Difference{DifferenceKind::TrackOnlyInB, tb->slot});
                ++tb;
            } else {
                listTrack(sideA_, listedA, ta->slot);
                listTrack(sideB_, listedB, tb->slot);
                compareTracks(ta->slot, sideA_.records, sideB_.records);
                ++ta;
                ++tb;
            }
        }
        pairFiles(disk);
        for (FileComparison& file : disk.files) {
            file.same = sameBytes(disk, file);
        }
        return disk;
    }

private:
    // Two disks whose bytes are the same hold the same records, and tolvcut
    // reads the same from both: unless something on either leads its reads
    // beyond the disk (a record or a search that runs past its end, a track
    // that starts there), which the inspection reports as an error or a
    // warning. Nearly every disk of two dumps of one set is decided here,
    // without listing a record.
    bool sameDisks(const DiskReport& a, const DiskReport& b) const {
        if (a.sizeField != b.sizeField || a.bytesPresent != b.bytesPresent ||
            sideA_.isTroubled(a.index) || sideB_.isTroubled(b.index)) {
            return false;
        }
        const Span spanA = bytesAt(a_, a.offset, a.bytesPresent);
        const Span spanB = bytesAt(b_, b.offset, b.bytesPresent);
        return spanA.size == spanB.size &&
               (spanA.size == 0 || std::memcmp(spanA.bytes, spanB.bytes, spanA.size) == 0);
    }

    static bool selectDisk(ImageSide& side, const DiskReport& disk) {
        return disk.offset <= d88::MaxImagePosition &&
               side.reader.selectDiskAt(static_cast<std::int32_t>(disk.offset));
    }

    // The records of `slot` of the side's current disk, as the inspection
    // lists them: from the track's offset, as many as the first says,
    // within the disk. None where the disk could not be made current.
    static void listTrack(ImageSide& side, bool selected, std::int32_t slot) {
        constexpr std::size_t UsualCapacity = 256;
        if (!selected) {
            side.records.clear();
            return;
        }
        side.records.resize(UsualCapacity);
        for (;;) {
            const auto capacity = static_cast<std::int32_t>(side.records.size());
            const d88::TrackListing listing =
                side.reader.listRecords(slot, side.records.data(), capacity);
            if (listing.end != d88::ListingEnd::Capacity ||
                capacity == d88::MaxRecordsPerTrack) {
                side.records.resize(static_cast<std::size_t>(listing.records));
                return;
            }
            side.records.resize(static_cast<std::size_t>(d88::MaxRecordsPerTrack));
        }
    }

    void compareTracks(std::int32_t slot, const std::vector<SectorRecordInfo>& a,
                       const std::vector<SectorRecordInfo>& b) {
        if (sameTrackBytes(a, b)) {
            return;
        }
        const std::size_t first = differences_->size();
        if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                               [](const auto& x, const auto& y) {
                                                   return addressKey(x) == addressKey(y);
                                               })) {
            // Nearly always: the same addresses in the same order.
            for (std::size_t i = 0; i < a.size(); ++i) {
                compareRecords(slot, a[i], b[i]);
            }
            // In address order, where the track stores them otherwise; the
            // repeats of an address stay in their order.
            std::stable_sort(differences_->begin() + static_cast<std::ptrdiff_t>(first),
                             differences_->end(), [](const Difference& x, const Difference& y) {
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
                differences_->push_back(
                    recordDifference(DifferenceKind::OnlyInA, slot, a[orderA_[i++]]));
            } else {
                differences_->push_back(
                    recordDifference(DifferenceKind::OnlyInB, slot, b[orderB_[j++]]));
            }
        }
    }

    // Whether two tracks hold the same records, header and data, byte for
    // byte: the records of a track lie back to back, so one comparison of
    // the bytes they cover tells. Nearly every track of two dumps of one
    // disk is decided here.
    bool sameTrackBytes(const std::vector<SectorRecordInfo>& a,
                        const std::vector<SectorRecordInfo>& b) const {
        if (a.size() != b.size()) {
            return false;
        }
        if (a.empty()) {
            return true;
        }
        const Span spanA = trackBytes(a_, a);
        const Span spanB = trackBytes(b_, b);
        return spanA.size == spanB.size &&
               std::memcmp(spanA.bytes, spanB.bytes, spanA.size) == 0;
    }

    static Span trackBytes(ImageBytes image, const std::vector<SectorRecordInfo>& records) {
        const std::int64_t start = records.front().offset;
        const std::int64_t end = static_cast<std::int64_t>(records.back().offset) +
                                 d88::SectorHeaderSize + records.back().dataSize;
        return bytesAt(image, start, end - start);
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
            const Span dataA = recordData(a_, a);
            const Span dataB = recordData(b_, b);
            if (dataA.size != dataB.size ||
                (dataA.size != 0 && std::memcmp(dataA.bytes, dataB.bytes, dataA.size) != 0)) {
                Difference difference = recordDifference(DifferenceKind::Data, slot, a);
                countDifferingBytes(dataA, dataB, difference);
                differences_->push_back(difference);
            }
        }
        const auto compare = [&](DifferenceKind kind, std::int32_t valueA, std::int32_t valueB) {
            if (valueA != valueB) {
                Difference difference = recordDifference(kind, slot, a);
                difference.valueA = valueA;
                difference.valueB = valueB;
                differences_->push_back(difference);
            }
        };
        compare(DifferenceKind::Status, a.status, b.status);
        compare(DifferenceKind::Deleted, a.deletedMark, b.deletedMark);
        compare(DifferenceKind::Size, a.dataSize, b.dataSize);
    }

    // Where the file cut one side's data short, the bytes past its end differ.
    static void countDifferingBytes(Span a, Span b, Difference& difference) {
        const ByteDifference bytes = differingBytes(a, b);
        // A data size is a 16-bit field: both fit.
        difference.valueA = static_cast<std::int32_t>(bytes.count);
        difference.valueB = static_cast<std::int32_t>(bytes.firstAt);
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
        const auto planned = std::find_if(files, files + count, [&](const series::PlannedFile& f) {
            return name == f.name;
        });
        if (planned == files + count || planned->entry.length < bytes) {
            return false;
        }
        side.reader.setSectorRange(series::FirstSectorNumber, series::LastSectorNumber);
        side.run.resize(static_cast<std::size_t>(planned->entry.length));
        const series::SectorAddress first = series::firstSectorOf(planned->entry);
        return side.reader.readRun(first.track, first.c, first.h, first.r, first.n,
                                   side.run.data(), planned->entry.length) == bytes;
    }

    ImageBytes a_;
    ImageBytes b_;
    ImageSide& sideA_;
    ImageSide& sideB_;
    std::vector<Difference>* differences_ = nullptr;
    std::vector<std::size_t> orderA_;
    std::vector<std::size_t> orderB_;
};

}  // namespace

ImageComparison compareImages(const ImageReport& a, ImageBytes bytesA, const ImageReport& b,
                              ImageBytes bytesB) {
    ImageComparison comparison;
    comparison.a = &a;
    comparison.b = &b;
    comparison.identical = a.disks.size() == b.disks.size();
    ImageSide sideA(a, bytesA);
    ImageSide sideB(b, bytesB);
    Comparer comparer(sideA, sideB);
    const std::size_t count = std::max(a.disks.size(), b.disks.size());
    comparison.disks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        comparison.disks.push_back(
            comparer.compareDisks(static_cast<std::int32_t>(i),
                                  i < a.disks.size() ? &a.disks[i] : nullptr,
                                  i < b.disks.size() ? &b.disks[i] : nullptr));
        const DiskComparison& disk = comparison.disks.back();
        comparison.identical =
            comparison.identical && disk.differences.empty() && countDifferingFiles(disk) == 0;
    }
    comparison.trailing = compareTrailingBytes(a, bytesA, b, bytesB);
    comparison.identical = comparison.identical && !comparison.trailing.differs();
    return comparison;
}

std::size_t countDifferingFiles(const DiskComparison& disk) {
    return static_cast<std::size_t>(std::count_if(disk.files.begin(), disk.files.end(),
                                                  [](const FileComparison& f) { return !f.same; }));
}

bool isComparable(const ImageReport& report) {
    return report.looksLikeD88 ||
           std::any_of(report.disks.begin(), report.disks.end(), [](const DiskReport& disk) {
               return disk.tolvcut.kind == VerdictKind::Recognised;
           });
}

}  // namespace d88info
