#include "d88info/comparison.h"

#include <algorithm>
#include <cstring>
#include <limits>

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

Difference recordDifference(DifferenceKind kind, std::int32_t slot,
                            const SectorRecordInfo& record) {
    Difference difference{kind, slot};
    difference.c = record.c;
    difference.h = record.h;
    difference.r = record.r;
    difference.n = record.n;
    return difference;
}

class Comparer {
public:
    Comparer(ImageBytes a, ImageBytes b) : a_(a), b_(b) {}

    DiskComparison compareDisks(std::int32_t index, const DiskReport* a, const DiskReport* b) {
        DiskComparison disk{index, a, b, {}, {}};
        differences_ = &disk.differences;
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
                compareTracks(ta->slot, ta->records, tb->records);
                ++ta;
                ++tb;
            }
        }
        compareFiles(disk);
        return disk;
    }

private:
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
        const std::size_t common = std::min(a.size, b.size);
        std::size_t count = std::max(a.size, b.size) - common;
        std::size_t firstAt = common;
        for (std::size_t i = common; i-- > 0;) {
            if (a.bytes[i] != b.bytes[i]) {
                ++count;
                firstAt = i;
            }
        }
        // A data size is a 16-bit field: both fit.
        difference.valueA = static_cast<std::int32_t>(count);
        difference.valueB = static_cast<std::int32_t>(firstAt);
    }

    void compareFiles(DiskComparison& disk) {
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
        for (FileComparison& file : disk.files) {
            file.same = sameBytes(file);
        }
    }

    // Whether tolvcut would write the same bytes from both sides: the
    // sectors of the two runs taken as one stream each, a sector's piece
    // being the first `bytes` bytes of the record the run read.
    bool sameBytes(const FileComparison& file) const {
        if (file.bytes(Side::A) != file.bytes(Side::B)) {
            return false;
        }
        if (file.bytes(Side::A) == 0) {
            return true;  // no file from either
        }
        PieceStream a(a_, file.fileA->sectors);
        PieceStream b(b_, file.fileB->sectors);
        for (std::int64_t left = file.bytes(Side::A); left > 0;) {
            const Span pieceA = a.current();
            const Span pieceB = b.current();
            if (pieceA.size == 0 || pieceB.size == 0) {
                return false;  // the sectors do not account for the bytes
            }
            const std::size_t step = std::min({pieceA.size, pieceB.size, static_cast<std::size_t>(left)});
            if (std::memcmp(pieceA.bytes, pieceB.bytes, step) != 0) {
                return false;
            }
            a.advance(step);
            b.advance(step);
            left -= static_cast<std::int64_t>(step);
        }
        return true;
    }

    // The bytes a run yields, sector after sector, from the image.
    class PieceStream {
    public:
        PieceStream(ImageBytes image, const std::vector<PlannedSector>& sectors)
            : image_(image), sectors_(sectors) {
            settle();
        }

        // What is left of the current piece; empty at the end.
        Span current() const { return piece_; }

        void advance(std::size_t count) {
            piece_.bytes += count;
            piece_.size -= count;
            settle();
        }

    private:
        void settle() {
            while (piece_.size == 0 && next_ < sectors_.size()) {
                const PlannedSector& sector = sectors_[next_++];
                if (sector.bytes > 0 && sector.record >= 0) {
                    const std::int64_t start =
                        static_cast<std::int64_t>(sector.record) + d88::SectorHeaderSize;
                    piece_ = bytesAt(image_, start, sector.bytes);
                    if (piece_.size != static_cast<std::size_t>(sector.bytes)) {
                        piece_ = Span{nullptr, 0};
                        next_ = sectors_.size();  // not in the file: the stream ends
                    }
                }
            }
        }

        ImageBytes image_;
        const std::vector<PlannedSector>& sectors_;
        std::size_t next_ = 0;
        Span piece_{nullptr, 0};
    };

    ImageBytes a_;
    ImageBytes b_;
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
    Comparer comparer(bytesA, bytesB);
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
    return comparison;
}

std::size_t countDifferingFiles(const DiskComparison& disk) {
    return static_cast<std::size_t>(std::count_if(disk.files.begin(), disk.files.end(),
                                                  [](const FileComparison& f) { return !f.same; }));
}

}  // namespace d88info
