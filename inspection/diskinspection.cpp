#include "inspection/diskinspection.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <tuple>
#include <utility>

#include "image/recordread.h"
#include "inspection/asciitext.h"
#include "inspection/fieldnames.h"
#include "inspection/filedamage.h"
#include "inspection/recorddamage.h"
#include "inspection/tracklisting.h"
#include "inspection/verdict.h"
#include "series/labelsector.h"

namespace d88info {

namespace {

using d88::SectorRecordInfo;

// The place of a problem; what does not apply stays empty.
struct Place {
    std::optional<std::int32_t> disk;
    std::optional<std::int32_t> slot;
    std::optional<std::int32_t> record;
    std::optional<std::int64_t> offset;
    std::optional<std::int32_t> otherSlot;
};

std::int64_t recordEnd(const SectorRecordInfo& record) {
    return static_cast<std::int64_t>(record.offset) + d88::SectorHeaderSize + record.dataSize;
}

// A record's place, as plain numbers: checked for every record, it becomes a
// Place only for a problem.
struct RecordPlace {
    std::int32_t disk;
    std::int32_t slot;
    std::size_t record;
    std::int32_t offset;
};

// The cylinder and head a slot holds.
struct Home {
    std::int32_t c;
    std::int32_t h;
};

// C, H, R and N (bytes each) in one number, ordered as the four in turn.
constexpr std::uint32_t addressKey(const SectorRecordInfo& record) {
    return static_cast<std::uint32_t>(record.c) << 24 | static_cast<std::uint32_t>(record.h) << 16 |
           static_cast<std::uint32_t>(record.r) << 8 | static_cast<std::uint32_t>(record.n);
}

// A track's records, where the listing left them.
struct Records {
    const SectorRecordInfo* first;
    std::size_t size;

    const SectorRecordInfo* begin() const { return first; }
    const SectorRecordInfo* end() const { return first + size; }
    bool empty() const { return size == 0; }
    const SectorRecordInfo& operator[](std::size_t i) const { return first[i]; }
    const SectorRecordInfo& back() const { return first[size - 1]; }
};

// The bytes of the file a track's records cover.
struct Extent {
    std::int64_t start;
    std::int64_t end;
    std::int32_t slot;
};

// Where a track's listed records end, and the C and H its first one carries:
// records of that C and H stored after them, before the next track, are
// hidden from readers.
struct ListedEnd {
    std::int64_t end;
    std::int32_t slot;
    std::int32_t records;
    std::int32_t c;
    std::int32_t h;
};

// A one-sided medium (1D, 1DD), whose images may number its tracks either
// way.
constexpr bool isOneSided(int media) {
    return media == 0x30 || media == 0x40;
}

// The data a track of each medium can hold: the unformatted bytes one
// revolution passes under the head, 250 kbit/s at 300 rpm (6,250 bytes) for
// 2D, 2DD, 1D and 1DD, 500 kbit/s at 300 rpm (12,500) for 2HD. A 2HD disk
// turns at 360 rpm in a 5.25-inch drive (10,416 bytes a track) and at 300
// in a 3.5-inch one, whose longer turn holds the 21 x 512 bytes of the
// 1.68 MB layout: the larger is the limit.
constexpr std::int64_t DoubleDensityTrackBytes = 6250;
constexpr std::int64_t HighDensityTrackBytes = 12500;
// A 2D or 1D disk has at most 42 cylinders; a 2D disk's take 84 slots.
constexpr std::int32_t TwoDCylinders = 42;
constexpr std::int32_t TwoDSlots = 2 * TwoDCylinders;

std::int64_t trackCapacity(int media) {
    return media == 0x20 ? HighDensityTrackBytes : DoubleDensityTrackBytes;
}

// What a record needs of its track: its data size, or the size its N says
// where that is less. Where the two disagree one of them is wrong, and the
// smaller does not make the track look larger than it is.
constexpr std::int64_t neededBytes(const SectorRecordInfo& record) {
    const std::int64_t dataSize = record.dataSize;
    if (record.n > LargestSizeCode) {
        return dataSize;  // the size N says is larger than any data size
    }
    return std::min<std::int64_t>(dataSize, d88::SectorSizeUnit << record.n);
}

// A sector count that reads as one stored high byte first: 256 or more,
// with a low byte of 0. No track of any medium holds 256 records, and a
// count the writer meant, of 1 to 255 records, makes exactly such a count
// swapped (16, 0x0010, as 0x1000).
constexpr bool looksByteSwapped(std::int32_t count) {
    return count > 0xFF && (count & 0xFF) == 0;
}

constexpr std::int32_t swappedBytes(std::int32_t count) {
    return (count & 0xFF) << 8 | (count >> 8 & 0xFF);
}

// Whether one of two counts is the other stored high byte first.
constexpr bool swappedCounts(std::int32_t a, std::int32_t b) {
    return (looksByteSwapped(a) && swappedBytes(a) == b) ||
           (looksByteSwapped(b) && swappedBytes(b) == a);
}

// A density byte that says how the sector was recorded.
constexpr bool isKnownDensity(std::int32_t density) {
    return density == DoubleDensityByte || density == SingleDensityByte;
}

// The densities of a track's records: how many of each, single (FM),
// double (MFM) or neither, and the first record of each.
struct DensityTally {
    std::int32_t fm = 0;
    std::int32_t mfm = 0;
    std::int32_t unknown = 0;
    std::size_t firstFm = 0;
    std::size_t firstMfm = 0;
    std::size_t firstUnknown = 0;

    void add(std::int32_t density, std::size_t i) {
        if (density == SingleDensityByte) {
            firstFm = fm++ == 0 ? i : firstFm;
        } else if (density == DoubleDensityByte) {
            firstMfm = mfm++ == 0 ? i : firstMfm;
        } else {
            firstUnknown = unknown++ == 0 ? i : firstUnknown;
        }
    }
};

}  // namespace

// The checks of one disk, with what they keep from one disk to the next: the
// arrays they reuse, and the current disk's records and damage.
class DiskInspector::Checks {
public:
    Checks(ImageWindow& window, d88::D88Image& reader, bool listSectors, RecordWalk walk)
        : window_(window),
          image_(reader),
          reach_(window.reach()),
          listSectors_(listSectors),
          walk_(walk) {}

    DiskReport inspect(std::int32_t index, std::int64_t offset, std::vector<Problem>& problems) {
        problems_ = &problems;
        counted_ = 0;
        const std::uint8_t* header = window_.header(offset);
        const std::int64_t sizeField =
            header != nullptr ? std::int64_t{d88::readLE32(header + d88::DiskSizeOffset)} : 0;
        window_.beginDisk(offset, offset + sizeField);
        // The chain holds only disks whose header is there, within reach.
        if (header == nullptr || !image_.selectDiskAt(static_cast<std::int32_t>(offset))) {
            DiskReport none{};
            none.index = index;
            none.offset = offset;
            return none;  // a read failed: the window says why, and the report stops
        }
        return inspectDisk(index, offset);
    }

    void keepNoProblems() { countOnly_ = true; }

private:
    void note(ProblemCode code, const Place& place, std::string message) {
        if (countOnly_) {
            counted_ = std::min(counted_ + 1, MaxProblems);
        } else if (problems_->size() + 1 < MaxProblems) {
            problems_->push_back(Problem{code, place.disk, place.slot, place.record, place.offset,
                                         place.otherSlot, std::move(message)});
        } else if (problems_->size() + 1 == MaxProblems) {
            problems_->push_back(
                Problem{ProblemCode::TooManyProblems,
                        place.disk,
                        {},
                        {},
                        {},
                        {},
                        concat(MaxProblems,
                               " problems found, the most d88info keeps: no later problem is "
                               "listed, and the report ends with this disk")});
        }
    }

    // Whether the file's problems have reached the most kept: the damage of
    // the records is then kept no more either.
    bool limitReached() const { return (countOnly_ ? counted_ : problems_->size()) >= MaxProblems; }

    void note(ProblemCode code, const RecordPlace& place, std::string message) {
        note(code,
             Place{
                 place.disk, place.slot, static_cast<std::int32_t>(place.record), place.offset, {}},
             std::move(message));
    }

    // The current disk of the reader, which starts at `offset`.
    DiskReport inspectDisk(std::int32_t index, std::int64_t offset) {
        DiskReport disk{};
        disk.index = index;
        disk.offset = offset;
        disk.sizeField = image_.diskSizeField();
        disk.bytesPresent = std::min<std::int64_t>(disk.sizeField, reach_ - offset);
        std::copy_n(image_.diskNameField(), d88::DiskNameSize, disk.nameField.begin());
        disk.writeProtect = image_.writeProtect();
        disk.media = image_.mediaType();
        disk.sectorsListed = listSectors_;
        table_ = trackTableOf(image_);
        disk.layout = isOneSided(disk.media) ? findLayout(disk) : Layout::TwoSided;
        trackZero_.clear();
        relistTrackZero_ = false;
        damage_.clear();
        searchLeavesListing_.reset();
        swappedCounts_.reset();
        listedEnds_.clear();
        highestListed_ = 0;
        checkHeader(disk);
        std::size_t present = 0;
        for (std::int32_t slot = 0; slot < table_.slots; ++slot) {
            if (isPresent(disk, slot)) {
                ++present;
            }
        }
        disk.tracks.reserve(present);
        recordsWalked_ = 0;
        listedSlot_ = -1;
        walked_ = nullptr;  // the last disk's records may have gone with its report
        for (std::int32_t slot = 0; slot < table_.slots; ++slot) {
            if (!isPresent(disk, slot)) {
                continue;
            }
            TrackReport* first = listedTrackAt(disk, image_.trackOffsetField(slot));
            const std::optional<std::size_t> inside =
                first == nullptr ? recordStartingTrack(disk, slot) : std::nullopt;
            const std::optional<d88::TrackListing> fromRecords =
                inside ? listingFrom(disk, *inside) : std::nullopt;
            if (first == nullptr && !fromRecords && walkLimitReached()) {
                noteWalkLimit(disk, slot);
                break;
            }
            std::optional<TrackReport> track = first != nullptr ? sharedTrack(disk, *first, slot)
                                               : fromRecords
                                                   ? trackInside(disk, slot, *inside, *fromRecords)
                                                   : inspectTrack(disk, slot);
            if (!track) {
                noteWalkLimit(disk, slot);
                break;
            }
            disk.tracks.push_back(std::move(*track));
            disk.sectorCount += disk.tracks.back().recordCount;
        }
        checkTrackOrder(disk);
        checkHiddenRecords(disk);
        checkOverlaps(disk);
        checkMediaLayout(disk);
        // By offset, and a record's damage in the order of the codes.
        std::sort(damage_.begin(), damage_.end(), [](const RecordDamage& a, const RecordDamage& b) {
            return std::make_pair(a.offset, damageRank(a.code)) <
                   std::make_pair(b.offset, damageRank(b.code));
        });
        const bool zeroListed =
            listSectors_ && !disk.tracks.empty() && disk.tracks[0].slot == series::LabelTrack;
        const std::vector<SectorRecordInfo>& trackZero = zeroListed         ? disk.tracks[0].records
                                                         : relistTrackZero_ ? relistedTrackZero()
                                                                            : trackZero_;
        disk.tolvcut = judgeDisk(image_, disk, trackZero, DiskDamage{damage_, searchLeavesListing_},
                                 run_, listSectors_);
        checkCuts(disk);
        checkCutDamage(disk);
        letGoIfLarge(listing_);
        letGoIfLarge(order_);
        letGoIfLarge(trackZero_);
        letGoIfLarge(damage_);
        return disk;
    }

    bool walkLimitReached() const {
        return walk_ == RecordWalk::Bounded && recordsWalked_ >= MaxRecordsWalked;
    }

    // The most records the next walk may list: those left under the limit,
    // so that the records a report keeps never pass it.
    std::int32_t recordsLeft() const {
        if (walk_ == RecordWalk::Whole) {
            return d88::MaxRecordsPerTrack;
        }
        return static_cast<std::int32_t>(std::min<std::int64_t>(
            d88::MaxRecordsPerTrack, std::max<std::int64_t>(0, MaxRecordsWalked - recordsWalked_)));
    }

    // The walk stops before slot `slot`. Kept even where the problems have
    // reached the most kept, so that a report cut short says why.
    void noteWalkLimit(const DiskReport& disk, std::int32_t slot) {
        // Past the most problems kept, the array is full: one more entry,
        // not twice the room.
        if (problems_->size() == problems_->capacity()) {
            problems_->reserve(problems_->size() + 1);
        }
        problems_->push_back(Problem{
            ProblemCode::TooManyRecordsWalked,
            disk.index,
            slot,
            {},
            disk.offset + image_.trackOffsetField(slot),
            {},
            concat(recordsWalked_, " records walked on this disk, and the walk of slot ", slot,
                   "'s track would pass the most d88info walks on one disk (", MaxRecordsWalked,
                   "): slot ", slot, " and the slots after it are not listed")});
    }

    // Whether a slot holds a track to d88info: its offset is neither 0 nor
    // the disk's size, the two marks of an empty slot.
    bool isPresent(const DiskReport& disk, std::int32_t slot) const {
        const std::uint32_t offset = image_.trackOffsetField(slot);
        return offset != 0 && !holdsDiskSize(table_, offset, disk.sizeField);
    }

    // The track listed already that starts at `offset`, the lowest slot's:
    // none where no listed track does. A track table names a few distinct
    // offsets; a look through them costs nothing beside a walk of a track.
    TrackReport* listedTrackAt(DiskReport& disk, std::uint32_t offset) {
        // Nearly every disk stores its tracks in slot order: past the
        // highest start listed, none starts there.
        if (offset > highestListed_) {
            return nullptr;
        }
        for (TrackReport& track : disk.tracks) {
            if (track.listed && !track.sharedWith && track.offset == offset) {
                return &track;
            }
        }
        return nullptr;
    }

    // Slot `slot`, whose track starts where the listed track `first` does:
    // the same track, reported with the same fields and not walked again, so
    // that a table whose slots all name one track of 65,535 records costs
    // one walk of it, and the problems of its records are found once. The
    // records are listed under `first` alone.
    TrackReport sharedTrack(const DiskReport& disk, TrackReport& first, std::int32_t slot) {
        std::vector<SectorRecordInfo> records = std::move(first.records);
        TrackReport track = first;
        first.records = std::move(records);
        track.slot = slot;
        track.sharedWith = first.slot;
        const auto bit = static_cast<std::size_t>(slot);
        // Its damage is listed under the first slot: the verdict reads the
        // headers of the records a run takes from this one.
        searchLeavesListing_.set(bit);
        swappedCounts_.set(bit, swappedCounts_.test(static_cast<std::size_t>(first.slot)));
        note(ProblemCode::TrackShared,
             Place{disk.index, slot, {}, disk.offset + track.offset, first.slot},
             concat("track offset ", track.offset, " is where slot ", first.slot,
                    "'s track starts: one track for both, listed under slot ", first.slot));
        return track;
    }

    // The layout of a one-sided disk: the one its records' C and H agree
    // with more often; two-sided numbering where neither does. A track that
    // several slots name is walked once: how many of its records carry each
    // C on heads 0 and 1 is kept, and counted for each slot.
    Layout findLayout(const DiskReport& disk) {
        struct Tally {
            std::uint32_t offset;
            std::array<std::int32_t, 256> head0;
            std::array<std::int32_t, 256> head1;
        };
        std::vector<Tally> tallies;
        std::int64_t onePerSlot = 0;
        std::int64_t twoSided = 0;
        for (std::int32_t slot = 0; slot < table_.slots; ++slot) {
            const std::uint32_t offset = image_.trackOffsetField(slot);
            if (!listsRecords(table_, offset, disk.sizeField)) {
                continue;
            }
            auto tally = std::find_if(tallies.begin(), tallies.end(),
                                      [offset](const Tally& t) { return t.offset == offset; });
            if (tally == tallies.end()) {
                tallies.push_back(Tally{offset, {}, {}});
                tally = tallies.end() - 1;
                d88::TrackListing listing{};
                for (const SectorRecordInfo& record : listTrack(slot, listing)) {
                    const auto c = static_cast<std::size_t>(record.c);
                    tally->head0[c] += record.h == 0;
                    tally->head1[c] += record.h == 1;
                }
            }
            const auto cylinder = static_cast<std::size_t>(slot);
            onePerSlot += tally->head0[cylinder];
            twoSided += ((slot & 1) == 0 ? tally->head0 : tally->head1)[cylinder >> 1];
        }
        return onePerSlot > twoSided ? Layout::OnePerSlot : Layout::TwoSided;
    }

    void checkHeader(const DiskReport& disk) {
        const Place place{disk.index, {}, {}, disk.offset, {}};
        const std::uint32_t sizeField = disk.sizeField;
        if (sizeField == 0) {
            // The reader's directory stays at this offset for every later entry.
            const std::int32_t repeats = d88::MaxDisks - 1 - disk.index;
            note(ProblemCode::DiskSizeZero, place,
                 repeats > 0 ? concat("size field 0: the chain of disks ends here; tolvcut takes "
                                      "this disk again as its disks ",
                                      disk.index + 1, " to ", d88::MaxDisks - 1)
                             : std::string("size field 0: the chain of disks ends here"));
        } else if (sizeField < static_cast<std::uint32_t>(d88::DiskHeaderSize)) {
            note(ProblemCode::DiskSizeTooSmall, place,
                 concat("size field ", sizeField, " is less than the ", d88::DiskHeaderSize,
                        "-byte disk header: the chain of disks ends here (tolvcut's reader looks "
                        "for the next disk at offset ",
                        disk.offset + sizeField, ")"));
        } else if (sizeField > disk.bytesPresent) {
            note(ProblemCode::DiskPastEnd, place, pastEndText(disk));
        }
        if (mediaName(disk.media) == nullptr) {
            note(ProblemCode::MediaUnknown, place, concat("media byte ", hexByte(disk.media)));
        }
        // The field is 16 bytes and the terminator at 0x10 after them: a name
        // of 16 bytes with its terminator is whole.
        if (std::find(disk.nameField.begin(), disk.nameField.end(), 0) == disk.nameField.end() &&
            headerByte(disk.offset + d88::DiskNameSize) != 0) {
            note(ProblemCode::NameUnterminated, place,
                 concat("the name field's ", d88::DiskNameSize, " bytes hold no zero byte"));
        }
        checkTrackTable(disk);
        checkSlotsOfDiskSize(disk);
    }

    // Empty slots marked with the disk's size: one line names them. No
    // report lists them, but tolvcut's reader reads a track from each, and
    // its runs may read one: the verdict looks for the damage of what they
    // read there in the records' headers.
    void checkSlotsOfDiskSize(const DiskReport& disk) {
        std::vector<std::int32_t> slots;
        for (std::int32_t slot = 0; slot < table_.slots; ++slot) {
            if (holdsDiskSize(table_, image_.trackOffsetField(slot), disk.sizeField)) {
                slots.push_back(slot);
                searchLeavesListing_.set(static_cast<std::size_t>(slot));
            }
        }
        if (slots.empty()) {
            return;
        }
        const bool one = slots.size() == 1;
        note(ProblemCode::TrackOffsetDiskSize,
             Place{disk.index,
                   {},
                   {},
                   disk.offset + d88::TrackTableOffset + slots[0] * d88::TrackTableEntrySize,
                   {}},
             concat(one ? "slot " : "slots ", slotRanges(slots), one ? " holds" : " hold",
                    " the disk size, ", disk.sizeField,
                    ", for a track offset: ", one ? "an empty slot" : "empty slots",
                    " as some writers mark them, listed as absent; tolvcut's reader takes ",
                    one ? "it for a track" : "them for tracks",
                    " at the disk's end, and its verdict follows that reading"));
    }

    // "5, 7, 80 to 163": slots in order, runs of neighbours as ranges.
    static std::string slotRanges(const std::vector<std::int32_t>& slots) {
        std::string text;
        for (std::size_t i = 0; i < slots.size();) {
            std::size_t last = i;
            while (last + 1 < slots.size() && slots[last + 1] == slots[last] + 1) {
                ++last;
            }
            text += concat(i == 0 ? "" : ", ", slots[i]);
            if (last > i) {
                text += concat(" to ", slots[last]);
            }
            i = last + 1;
        }
        return text;
    }

    // Where a disk's size field reaches past the bytes of the disk read: past
    // the end of the file, or past the positions D88 reaches, in a larger
    // file that holds them.
    std::string pastEndText(const DiskReport& disk) const {
        const std::int64_t end = disk.offset + disk.sizeField;
        const std::int64_t pastFile = end - window_.size();
        if (reach_ == window_.size()) {
            return concat("size field ", disk.sizeField, " reaches ",
                          counted(pastFile, "byte", "bytes"), " past the end of the file; ",
                          disk.bytesPresent, " bytes of the disk are present");
        }
        static_assert(d88::MaxImagePosition == 2'147'483'647, "the reach as the text says it");
        return concat("size field ", disk.sizeField, " reaches ",
                      counted(end - reach_, "byte", "bytes"),
                      " past the 2,147,483,647 bytes D88 positions reach",
                      pastFile > 0 ? concat(", ", pastFile, " of them past the end of the file")
                                   : std::string(),
                      "; ", disk.bytesPresent, " bytes of the disk lie within them");
    }

    // A track table of 160 entries: d88info reads no tracks from the first
    // record's header that follows them, but tolvcut's reader reads 164
    // entries all the same, and what it finds in the last four is what its
    // verdict and its runs go by.
    void checkTrackTable(const DiskReport& disk) {
        if (!table_.isShort()) {
            return;
        }
        std::string offsets;
        std::string tracks;  // those tolvcut's reader takes for tracks
        std::int32_t taken = 0;
        for (std::int32_t slot = ShortTrackTableSlots; slot < d88::TrackSlots; ++slot) {
            const std::uint32_t offset = image_.trackOffsetField(slot);
            offsets += concat(slot == ShortTrackTableSlots ? "" : ", ", offset);
            // A listing of no records tells only whether the reader's walk of
            // the slot starts at all: whether the slot holds a track to it.
            SectorRecordInfo none{};
            if (image_.listRecords(slot, &none, 0).end != d88::ListingEnd::Absent) {
                tracks += concat(taken++ == 0 ? "" : ", ", "slot ", slot, " at offset ", offset);
            }
        }
        note(ProblemCode::ShortTrackTable,
             Place{disk.index, {}, {}, disk.offset + ShortTrackTableEnd, {}},
             concat("the track table holds ", ShortTrackTableSlots,
                    " entries: the first track starts at offset ", ShortTrackTableEnd,
                    ", where they end, and the ", d88::TrackSlots - ShortTrackTableSlots,
                    " entries a ", d88::TrackSlots, "-entry table would have after them (", offsets,
                    ") are its first record's header, not tracks; ",
                    taken == 0
                        ? concat("tolvcut's reader, which reads ", d88::TrackSlots,
                                 " entries, finds no track in them either")
                        : concat("tolvcut's reader reads ", d88::TrackSlots, " entries and takes ",
                                 tracks, taken == 1 ? " for a track" : " for tracks",
                                 ": its verdict and its cut plan follow that reading")));
    }

    // The record of the track walked last, after its first, where slot
    // `slot`'s track starts: none where no record of it does. A table whose
    // slots each start a record further into one track names such records.
    std::optional<std::size_t> recordStartingTrack(const DiskReport& disk,
                                                   std::int32_t slot) const {
        const std::uint32_t offset = image_.trackOffsetField(slot);
        if (listedSlot_ < 0 || listedRecords_ < 2 ||
            !listsRecords(table_, offset, disk.sizeField)) {
            return std::nullopt;
        }
        const std::int64_t start = disk.offset + offset;
        const SectorRecordInfo* first = walked_;
        const auto last = first + static_cast<std::ptrdiff_t>(listedRecords_);
        const auto at = std::partition_point(
            first + 1, last, [start](const SectorRecordInfo& r) { return r.offset < start; });
        if (at == last || at->offset != start) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(at - first);
    }

    // Whether the reader's sector search goes on past the record `index` of
    // its walk, whose count is `sectorCount`; and whether it compares it
    // (D88Image's search steps, which its listings report).
    static bool searchGoesOn(std::int32_t index, std::int32_t sectorCount) {
        return sectorCount != 0 && index != sectorCount - 1;
    }

    // The listing of a track that starts at record `k` of the track walked
    // last, as the reader's walk of it makes it, from that track's records:
    // none where the walk would read past them, through bytes not listed.
    std::optional<d88::TrackListing> listingFrom(const DiskReport& disk, std::size_t k) const {
        const std::size_t available = listedRecords_ - k;
        const std::int32_t count = walked_[k].sectorCount;
        d88::TrackListing listing{0, d88::ListingEnd::Complete, 0, false};
        std::size_t records = 0;
        if (count == 0) {
            records = 0;  // an empty track: its first header, compared by no search
        } else if (static_cast<std::size_t>(count) <= available) {
            records = static_cast<std::size_t>(count);
        } else if (listedEnd_ == d88::ListingEnd::DiskEnd ||
                   listedEnd_ == d88::ListingEnd::FileEnd) {
            records = available;  // the end that cut the track walked cuts this one
            listing.end = listedEnd_;
        } else if (recordEnd(walked_[listedRecords_ - 1]) + d88::SectorHeaderSize >
                   disk.offset + disk.sizeField) {
            // The track walked ends where no header fits before the disk's
            // end: this one's walk, going on past it, ends there.
            records = available;
            listing.end = d88::ListingEnd::DiskEnd;
        } else {
            return std::nullopt;
        }
        listing.records = static_cast<std::int32_t>(records);
        const std::size_t searched = std::max<std::size_t>(records, 1);
        for (std::size_t i = 0; i < searched && !listing.searchEnds; ++i) {
            const std::int32_t recordCount = walked_[k + i].sectorCount;
            const auto index = static_cast<std::int32_t>(i);
            listing.searched += recordCount == 0 ? 0 : 1;
            listing.searchEnds = !searchGoesOn(index, recordCount);
        }
        return listing;
    }

    // Slot `slot`, whose track starts at record `k` of the track walked
    // last and whose walk lists `listing` of its records: reported as a walk
    // of it reports it, from the records held, so that a table whose slots
    // each start a record further into one track of 65,535 records costs
    // one walk of it.
    TrackReport trackInside(const DiskReport& disk, std::int32_t slot, std::size_t k,
                            const d88::TrackListing& listing) {
        TrackReport track{};
        track.slot = slot;
        track.offset = image_.trackOffsetField(slot);
        track.listed = true;
        track.inside = TrackReport::Inside{listedSlot_, static_cast<std::int32_t>(k)};
        highestListed_ = std::max(highestListed_, track.offset);
        searchLeavesListing_.set(static_cast<std::size_t>(slot));
        note(ProblemCode::TrackInside,
             Place{disk.index, slot, {}, disk.offset + track.offset, listedSlot_},
             concat("track offset ", track.offset, " is where record ", k, " of slot ", listedSlot_,
                    "'s track starts: its records are that track's from there on, ",
                    "listed under slot ", listedSlot_));
        reportRecords(disk, track, listing,
                      Records{walked_ + k, static_cast<std::size_t>(listing.records)}, k);
        return track;
    }

    // Slot `slot`'s track, walked: none where the walk would pass the most
    // records walked, and the slot is then not listed.
    std::optional<TrackReport> inspectTrack(const DiskReport& disk, std::int32_t slot) {
        // Built in place: the track walked last may be read from its records.
        std::optional<TrackReport> report(std::in_place);
        TrackReport& track = *report;
        track.slot = slot;
        track.offset = image_.trackOffsetField(slot);
        track.end = d88::ListingEnd::Absent;
        const std::int64_t start = disk.offset + track.offset;
        // A search of the track may take records no listing holds: the
        // listing below says where it cannot.
        searchLeavesListing_.set(static_cast<std::size_t>(slot));
        const Place place{disk.index, slot, {}, start, {}};
        if (!listsRecords(table_, track.offset, disk.sizeField)) {
            note(ProblemCode::TrackOffsetOutsideDisk, place,
                 track.offset < table_.headerSize
                     ? concat("track offset ", track.offset, " lies inside the ", table_.headerSize,
                              "-byte disk header")
                     : concat("track offset ", track.offset, " is at or beyond the disk size ",
                              disk.sizeField));
            return report;
        }
        d88::TrackListing listing{};
        const Records records = listTrack(slot, listing, recordsLeft());
        if (listing.end == d88::ListingEnd::Capacity) {
            searchLeavesListing_.reset(static_cast<std::size_t>(slot));
            return std::nullopt;
        }
        track.listed = true;
        highestListed_ = std::max(highestListed_, track.offset);
        reportRecords(disk, track, listing, records, std::nullopt);
        return report;
    }

    // What the records of a track listed say of it: its summary, their
    // problems, what the verdict needs of them. `inside` is the record of
    // the track walked last where the track starts, for a track not walked.
    void reportRecords(const DiskReport& disk, TrackReport& track, const d88::TrackListing& listing,
                       const Records& records, std::optional<std::size_t> inside) {
        const std::int32_t slot = track.slot;
        const std::int64_t start = disk.offset + track.offset;
        // Inside a disk whose size field reaches 2^31 or more, an offset
        // that far is out of the reader's reach, and so past the end of any
        // file it reads: the file ends before the track's first record.
        track.end = listing.end == d88::ListingEnd::Absent ? d88::ListingEnd::FileEnd : listing.end;
        track.recordCount = listing.records;
        checkRecords(disk, track, records);
        if (checkWalk(disk, track, listing, records, inside)) {
            searchLeavesListing_.reset(static_cast<std::size_t>(slot));
        }
        // Where the report keeps the records, the verdict reads track 0's there.
        // A track 0 of more records than any medium holds is listed again
        // when the disk is judged rather than held beside the listings of
        // the other tracks.
        if (slot == series::LabelTrack && !listSectors_) {
            relistTrackZero_ = records.size > KeptListingCapacity;
            if (!relistTrackZero_) {
                trackZero_.assign(records.begin(), records.end());
            }
        }
        // A track inside another has its records listed under that one.
        if (listSectors_ && !inside) {
            keepRecords(track, records);
        }
        extents_.push_back(Extent{start, extentEnd(track, records, start), slot});
        if (track.end == d88::ListingEnd::Complete && !records.empty()) {
            listedEnds_.push_back(ListedEnd{recordEnd(records.back()), slot, listing.records,
                                            records[0].c, records[0].h});
        }
    }

    // The records of the track just walked, kept in its report. A track of
    // thousands of records takes the listing's array, which then holds them
    // once, not twice; the track walked last is read there.
    void keepRecords(TrackReport& track, const Records& records) {
        if (records.size <= KeptListingCapacity || records.size * 2 < listing_.capacity()) {
            track.records.assign(records.begin(), records.end());
            return;
        }
        track.records = std::move(listing_);
        track.records.resize(records.size);
        walked_ = track.records.data();
        listing_ = std::vector<SectorRecordInfo>();
    }

    // Track 0's records, listed again into the listing's array.
    const std::vector<SectorRecordInfo>& relistedTrackZero() {
        const d88::TrackListing listing = listTrackRecords(image_, series::LabelTrack, listing_);
        listing_.resize(static_cast<std::size_t>(listing.records));
        walked_ = listing_.data();
        listedSlot_ = -1;
        return listing_;
    }

    // Lists the records of `slot` into an array of the inspector's, as the
    // comparison lists them; `most` of them at most, the listing ending with
    // ListingEnd::Capacity where the track holds more (its records are then
    // not the track's, and no later listing takes them for the track walked
    // last).
    Records listTrack(std::int32_t slot, d88::TrackListing& listing,
                      std::int32_t most = d88::MaxRecordsPerTrack) {
        listing = listTrackRecords(image_, slot, listing_, most);
        if (listing.end == d88::ListingEnd::Capacity) {
            listedSlot_ = -1;
            listedRecords_ = 0;
            return Records{listing_.data(), 0};
        }
        recordsWalked_ += listing.records;
        walked_ = listing_.data();
        listedSlot_ = slot;
        listedRecords_ = static_cast<std::size_t>(listing.records);
        listedEnd_ = listing.end;
        return Records{listing_.data(), static_cast<std::size_t>(listing.records)};
    }

    // Where the track's records end in the file: an empty track is the one
    // header that says so; a track with no whole header covers nothing.
    std::int64_t extentEnd(const TrackReport& track, const Records& records,
                           std::int64_t start) const {
        if (!records.empty()) {
            return recordEnd(records.back());
        }
        return track.end == d88::ListingEnd::Complete ? start + d88::SectorHeaderSize : start;
    }

    // One pass over the records: the track's summary and every check of a
    // single record; then what needs them all. The loop keeps its values in
    // locals, where the compiler can hold them in registers.
    void checkRecords(const DiskReport& disk, TrackReport& track, const Records& records) {
        const std::int64_t diskEnd = disk.offset + disk.sizeField;
        const std::int64_t end = std::min(diskEnd, reach_);
        const auto where = [&](std::int64_t position) {
            return position > diskEnd ? "disk" : "file";
        };
        const auto place = [&](std::size_t i) {
            return RecordPlace{disk.index, track.slot, i, records[i].offset};
        };
        const std::int32_t slot = track.slot;
        const Home home{slotCylinder(disk.layout, slot), slotHead(disk.layout, slot)};
        if (track.end == d88::ListingEnd::Complete && isPlainTrack(home, records, end)) {
            const SectorRecordInfo& first = records[0];
            track.c = ValueRange{first.c, first.c};
            track.h = ValueRange{first.h, first.h};
            track.r = ValueRange{first.r, records.back().r};
            addDataSize(track, first.dataSize);
            track.dataBytes =
                static_cast<std::int64_t>(first.dataSize) * static_cast<std::int64_t>(records.size);
            track.neededBytes = track.dataBytes;
            return;
        }
        // The first record's count is the one the listing and tolvcut's
        // search go by: swapped, the listing goes on through the tracks
        // after this one, as tolvcut's search does for a sector the track
        // does not hold, and the problems that follow have this for cause.
        if (!records.empty() && looksByteSwapped(records[0].sectorCount)) {
            swappedCounts_.set(static_cast<std::size_t>(slot));
            const std::int32_t count = records[0].sectorCount;
            note(ProblemCode::CountBytesSwapped, place(0),
                 concat("the first record says the track holds ", count, " (", hexWord(count),
                        ") records: likely ", swappedBytes(count),
                        ", stored high byte first by a writer's fault; some readers take ",
                        swappedBytes(count), ", tolvcut and d88info ", count));
        }
        std::bitset<256> numbers;  // the R seen
        bool ascending = true;     // by address, so that no address comes twice
        bool lastRunsPast = false;
        ValueRange c{}, h{}, r{};
        if (!records.empty()) {
            c = ValueRange{records[0].c, records[0].c};
            h = ValueRange{records[0].h, records[0].h};
            r = ValueRange{records[0].r, records[0].r};
        }
        DensityTally densities;
        std::int32_t previousSize = -1;
        std::uint32_t previousAddress = 0;
        for (std::size_t i = 0; i < records.size; ++i) {
            const SectorRecordInfo& record = records[i];
            widen(c, record.c);
            widen(h, record.h);
            widen(r, record.r);
            if (record.dataSize != previousSize) {
                addDataSize(track, record.dataSize);
                previousSize = record.dataSize;
            }
            track.dataBytes += record.dataSize;
            track.neededBytes += neededBytes(record);
            densities.add(record.density, i);
            numbers[static_cast<std::size_t>(record.r)] = true;
            const std::uint32_t address = addressKey(record);
            ascending = ascending && (i == 0 || previousAddress < address);
            previousAddress = address;
            const std::int64_t dataEnd = recordEnd(record);
            lastRunsPast = dataEnd > end;
            if (lastRunsPast && !limitReached()) {
                note(ProblemCode::RecordPastEnd, place(i),
                     concat("the data of record ", i, " runs ",
                            counted(dataEnd - end, "byte", "bytes"), " past the end of the ",
                            where(dataEnd)));
            }
            if (record.sectorCount != records[0].sectorCount && !limitReached()) {
                const std::int32_t count = record.sectorCount;
                const std::int32_t firstCount = records[0].sectorCount;
                note(ProblemCode::CountMismatch, place(i),
                     concat("sector count ", count, ", the first record's is ", firstCount,
                            swappedCounts(count, firstCount)
                                ? concat(": ", std::max(count, firstCount), " is ",
                                         std::min(count, firstCount), " stored high byte first")
                                : std::string()));
            }
            // Past the most problems kept, a record's problems and damage
            // are kept no more: a track of 65,535 damaged records is not
            // made into messages that are let go.
            if (!isPlainRecord(home, record) && !limitReached()) {
                checkRecord(disk, slot, home, record, place(i));
            }
        }
        track.c = c;
        track.h = h;
        track.r = r;
        if ((track.end == d88::ListingEnd::DiskEnd || track.end == d88::ListingEnd::FileEnd) &&
            !lastRunsPast) {
            const std::int64_t next =
                records.empty() ? disk.offset + track.offset : recordEnd(records.back());
            const char* past = where(next + d88::SectorHeaderSize);
            note(ProblemCode::RecordPastEnd,
                 Place{disk.index, track.slot, static_cast<std::int32_t>(records.size), next, {}},
                 records.empty()
                     ? concat("the header of the track's first record runs past the end of the ",
                              past)
                     : concat("the first record says the track holds ",
                              counted(records[0].sectorCount, "record", "records"),
                              "; the header of record ", records.size, " runs past the end of the ",
                              past));
        }
        if (!ascending && !limitReached()) {
            checkDuplicates(disk, track, records);
        }
        checkMissingSectors(disk, track, numbers);
        checkDensities(disk, track, records, densities);
    }

    // FM and MFM records in one track, and density bytes that are neither:
    // a track is recorded at one density, and readers that take it so
    // refuse the records of the other; a byte of neither they each read as
    // they please.
    void checkDensities(const DiskReport& disk, const TrackReport& track, const Records& records,
                        const DensityTally& densities) {
        const auto place = [&](std::size_t i) {
            return RecordPlace{disk.index, track.slot, i, records[i].offset};
        };
        if (densities.fm > 0 && densities.mfm > 0) {
            // The first record of the density fewer records have; of two as
            // many, of the one the track does not begin with.
            const bool fmFewer = densities.fm != densities.mfm
                                     ? densities.fm < densities.mfm
                                     : densities.firstFm > densities.firstMfm;
            const std::size_t other = fmFewer ? densities.firstFm : densities.firstMfm;
            note(ProblemCode::MixedDensity, place(other),
                 concat(densities.fm, densities.fm == 1 ? " record" : " records",
                        " of single density (FM, 0x40) and ", densities.mfm,
                        " of double density (MFM, 0x00) in one track"));
        }
        if (densities.unknown > 0) {
            const std::size_t first = densities.firstUnknown;
            note(ProblemCode::DensityUnknown, place(first),
                 concat(densities.unknown, " of the track's ",
                        counted(records.size, "record", "records"),
                        densities.unknown == 1 ? " has" : " have",
                        " a density byte that is neither 0x00 (MFM) nor 0x40 (FM), the first ",
                        hexByte(records[first].density)));
        }
    }

    static void widen(ValueRange& range, std::int32_t value) {
        range.low = std::min(range.low, value);
        range.high = std::max(range.high, value);
    }

    // A data size for the track's summary, unless it has it already.
    static void addDataSize(TrackReport& track, std::int32_t size) {
        const auto known = track.dataSizes.begin() + track.dataSizeCount;
        if (std::find(track.dataSizes.begin(), known, size) != known) {
            return;
        }
        if (known == track.dataSizes.end()) {
            track.moreDataSizes = true;
        } else {
            *known = size;
            ++track.dataSizeCount;
        }
    }

    // Whether a track is as a formatting tool writes it: every record on one
    // cylinder and head, the slot's, with one size code and the data size it
    // says, the first record's count (one that reads as a count of its own)
    // and a clean status, one density of the two, R counting up by one, and
    // the last record's data within `end`. Nearly every track is, and then
    // nothing is to be reported of it: this test is all it costs. It must
    // let through no track that the full checks would report on.
    static bool isPlainTrack(const Home& home, const Records& records, std::int64_t end) {
        if (records.empty() || !isPlainRecord(home, records[0])) {
            return false;
        }
        const SectorRecordInfo& first = records[0];
        std::int32_t expectedR = first.r;
        for (const SectorRecordInfo& record : records) {
            if (record.r != expectedR || record.c != first.c || record.h != first.h ||
                record.n != first.n || record.dataSize != first.dataSize ||
                record.sectorCount != first.sectorCount || record.status != 0 ||
                record.deletedMark != 0 || record.density != first.density) {
                return false;
            }
            ++expectedR;
        }
        if (!isKnownDensity(first.density) || looksByteSwapped(first.sectorCount)) {
            return false;
        }
        // Records follow one another, so the last one ends last.
        return recordEnd(records.back()) <= end;
    }

    // Whether checkRecord has nothing to say about a record: so it is for
    // nearly every record, and this test is all they cost. It must let
    // through every record that checkRecord reports on.
    static bool isPlainRecord(const Home& home, const SectorRecordInfo& record) {
        return d88::dataSizeFitsSizeCode(record.dataSize, record.n) && record.status == 0 &&
               record.deletedMark == 0 && record.c == home.c && record.h == home.h;
    }

    void checkRecord(const DiskReport& disk, std::int32_t slot, const Home& home,
                     const SectorRecordInfo& record, const RecordPlace& place) {
        if (record.n > LargestSizeCode) {
            note(ProblemCode::SizeMismatch, place,
                 concat("data size ", record.dataSize, ", size code ", record.n,
                        " names a sector larger than a data size can say"));
        } else if (record.dataSize != (d88::SectorSizeUnit << record.n)) {
            note(ProblemCode::SizeMismatch, place,
                 concat("data size ", record.dataSize, ", size code ", record.n, " says ",
                        d88::SectorSizeUnit << record.n));
        }
        if (d88::readFailed(record.status)) {
            const char* name = statusName(record.status);
            note(ProblemCode::SectorStatus, place,
                 concat("status ", hexByte(record.status), " (", name != nullptr ? name : "unknown",
                        ")"));
        }
        if (d88::isDeletedMark(record)) {
            note(ProblemCode::DeletedData, place,
                 record.deletedMark != 0
                     ? concat("deleted-data mark ", hexByte(record.deletedMark))
                     : concat("status ", hexByte(record.status), " (deleted mark)"));
        }
        // Kept for the verdict, which finds the records its runs read among them.
        if (!limitReached()) {
            addHeaderDamage(record, slot, static_cast<std::int32_t>(place.record), damage_);
            addHeaderMarks(record, slot, static_cast<std::int32_t>(place.record), damage_);
        }
        // A status with a fault in it says nothing of the mark either way.
        if ((record.status == DeletedMarkStatus && record.deletedMark == 0) ||
            (record.status == 0 && record.deletedMark != 0)) {
            note(ProblemCode::DeletedStatusDisagree, place,
                 concat("deleted-data mark ", hexByte(record.deletedMark), " with status ",
                        hexByte(record.status)));
        }
        if (record.c != home.c || record.h != home.h) {
            note(ProblemCode::AddressMismatch, place,
                 concat("C ", record.c, " H ", record.h, " in slot ", slot, " (C ", home.c, " H ",
                        home.h, disk.layout == Layout::OnePerSlot ? ", one track a slot)" : ")"));
        }
    }

    // The order of the codes within a record's damage.
    static int damageRank(ProblemCode code) {
        switch (code) {
            case ProblemCode::SectorStatus:
                return 0;
            case ProblemCode::DeletedData:
                return 1;
            case ProblemCode::SizeMismatch:
                return 2;
            default:
                return 3;
        }
    }

    // The same C, H, R, N twice: the later ones are reported, naming the first.
    // The first is the one a reader takes, and so a mark of a file read from it.
    void checkDuplicates(const DiskReport& disk, const TrackReport& track, const Records& records) {
        order_.resize(records.size);
        for (std::size_t i = 0; i < records.size; ++i) {
            order_[i] = i;
        }
        std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            return std::make_pair(addressKey(records[a]), a) <
                   std::make_pair(addressKey(records[b]), b);
        });
        for (std::size_t k = 1, first = 0; k < order_.size(); ++k) {
            if (addressKey(records[order_[first]]) != addressKey(records[order_[k]])) {
                first = k;
                continue;
            }
            if (k == first + 1 && !limitReached()) {
                const SectorRecordInfo& a = records[order_[first]];
                damage_.push_back(
                    RecordDamage{track.slot, a.r, static_cast<std::int32_t>(order_[first]),
                                 a.offset, ProblemCode::DuplicateSector,
                                 concat("a second record with its address, record ", order_[k])});
            }
            const SectorRecordInfo& b = records[order_[k]];
            note(ProblemCode::DuplicateSector,
                 Place{disk.index, track.slot, static_cast<std::int32_t>(order_[k]), b.offset, {}},
                 concat("C ", b.c, " H ", b.h, " R ", b.r, " N ", b.n, " again, as record ",
                        order_[first], " was"));
        }
    }

    void checkMissingSectors(const DiskReport& disk, const TrackReport& track,
                             const std::bitset<256>& numbers) {
        constexpr std::size_t MaxListed = 8;
        if (track.recordCount < 2) {
            return;
        }
        const auto low = static_cast<std::size_t>(track.r.low);
        const auto high = static_cast<std::size_t>(track.r.high);
        const std::size_t count = high - low + 1 - numbers.count();
        if (count == 0) {
            return;
        }
        std::string missing;
        std::size_t listed = 0;
        for (std::size_t r = low; r <= high && listed < MaxListed; ++r) {
            if (!numbers.test(r)) {
                missing += concat(listed++ == 0 ? "" : ", ", r);
            }
        }
        note(ProblemCode::SectorMissing, Place{disk.index, track.slot, {}, {}, {}},
             concat(counted(count, "sector number", "sector numbers"), " missing between R ", low,
                    " and R ", high, ": R ", missing, count > MaxListed ? ", ..." : ""));
    }

    // What tolvcut's sector search sees of a track, against the records
    // listed; true where it finds only records among them.
    bool checkWalk(const DiskReport& disk, const TrackReport& track,
                   const d88::TrackListing& listing, const Records& records,
                   std::optional<std::size_t> inside) {
        if (track.end != d88::ListingEnd::Complete) {
            // The end of the disk or the file cut the track, reported already;
            // a search is not cut by the disk's end.
            return false;
        }
        // A search that does not end within the track is followed past it,
        // one record far: enough to tell whether it goes on.
        const std::int32_t listed = listing.records;
        const std::int32_t reach =
            listing.searchEnds ? listing.searched : searchReach(track.slot, listed, inside);
        if (reach > listed) {
            note(ProblemCode::WalkPastTrack,
                 Place{disk.index, track.slot, listed - 1, recordEnd(records.back()), {}},
                 concat("no record's count ends tolvcut's search at record ", listed - 1,
                        ", the track's last: it reads on through the bytes that follow"));
        } else if (reach < listed) {
            note(ProblemCode::WalkEndsEarly,
                 Place{disk.index,
                       track.slot,
                       reach,
                       records[static_cast<std::size_t>(reach)].offset,
                       {}},
                 concat("tolvcut's search stops before record ", reach,
                        reach == listed - 1 ? concat(": record ", reach)
                                            : concat(": records ", reach, " to ", listed - 1),
                        " of the track cannot be read"));
        }
        return reach <= listed;
    }

    // How many records the reader's search of `slot` compares, `listed`
    // records and one more at most, none of the `listed` ending it: found
    // from the records of the track walked last where `slot`'s starts at
    // its record `inside` and the one more is among them.
    std::int32_t searchReach(std::int32_t slot, std::int32_t listed,
                             std::optional<std::size_t> inside) {
        const std::size_t next = inside.value_or(0) + static_cast<std::size_t>(listed);
        if (!inside || next >= listedRecords_) {
            return image_.searchLength(slot, listed + 1);
        }
        return listed + (walked_[next].sectorCount != 0 ? 1 : 0);
    }

    // Records of the track's C and H, whole and of the size their size code
    // says, stored after the listed ones before the next track starts or
    // the disk ends. (Anything else there, padding for one, is not counted.)
    void checkHiddenRecords(const DiskReport& disk) {
        const std::int64_t diskEnd = std::min<std::int64_t>(disk.offset + disk.sizeField, reach_);
        std::vector<std::int64_t>& starts = starts_;
        starts.clear();
        for (const Extent& extent : extents_) {
            starts.push_back(extent.start);
        }
        // Nearly every disk stores its tracks in the order of their slots.
        if (!std::is_sorted(starts.begin(), starts.end())) {
            std::sort(starts.begin(), starts.end());
        }
        for (const ListedEnd& listed : listedEnds_) {
            const auto next = std::upper_bound(starts.begin(), starts.end(), listed.end - 1);
            const std::int64_t limit = next != starts.end() ? std::min(*next, diskEnd) : diskEnd;
            std::int64_t at = listed.end;
            std::int32_t hidden = 0;
            while (hidden < d88::MaxRecordsPerTrack && at + d88::SectorHeaderSize <= limit) {
                const ByteSpan header = window_.view(at, d88::SectorHeaderSize);
                if (header.size < static_cast<std::size_t>(d88::SectorHeaderSize)) {
                    break;  // a read failed
                }
                const SectorRecordInfo record =
                    d88::decodeSectorRecordInfo(header.bytes, static_cast<std::int32_t>(at));
                const std::int64_t dataSize = record.dataSize;
                if (record.c != listed.c || record.h != listed.h ||
                    !d88::dataSizeFitsSizeCode(record.dataSize, record.n) ||
                    at + d88::SectorHeaderSize + dataSize > limit) {
                    break;
                }
                ++hidden;
                at += d88::SectorHeaderSize + dataSize;
            }
            if (hidden > 0) {
                note(ProblemCode::RecordsHidden,
                     Place{disk.index, listed.slot, listed.records, listed.end, {}},
                     concat("the first record says the track holds ", listed.records, "; ",
                            listed.records + hidden, " are stored before ",
                            next != starts.end() && *next < diskEnd ? "the next track"
                                                                    : "the disk's end",
                            hidden == 1 ? concat(": record ", listed.records, " is hidden")
                                        : concat(": records ", listed.records, " to ",
                                                 listed.records + hidden - 1, " are hidden")));
            }
        }
    }

    // The tracks against what a track of the disk's media can hold, a 2D
    // disk's slots and a 1D disk's cylinders against their 42 cylinders, and
    // a one-sided disk's tracks against its one head.
    void checkMediaLayout(const DiskReport& disk) {
        const char* media = mediaName(disk.media);
        if (media == nullptr || disk.tracks.empty()) {
            return;  // media-unknown says it already, or there is nothing to hold
        }
        // The tracks that hold records: an absent or empty one needs no room.
        // A track whose count is swapped is listed on through the tracks
        // after it: what it needs says nothing of the medium.
        const TrackReport* largest = nullptr;
        std::int32_t lastSlot = -1;
        const TrackReport* secondHead = nullptr;  // the first track of head 1
        for (const TrackReport& track : disk.tracks) {
            if (!swappedCounts_.test(static_cast<std::size_t>(track.slot)) &&
                (largest == nullptr || track.neededBytes > largest->neededBytes)) {
                largest = &track;
            }
            if (track.recordCount > 0) {
                lastSlot = track.slot;
                if (secondHead == nullptr && isSecondHead(disk, track)) {
                    secondHead = &track;
                }
            }
        }
        const std::int64_t needed = largest != nullptr ? largest->neededBytes : 0;
        const bool tooLarge = needed > trackCapacity(disk.media);
        const bool tooMany = disk.media == 0x00 && lastSlot >= TwoDSlots;
        const std::int32_t lastCylinder = lastSlot >= 0 ? slotCylinder(disk.layout, lastSlot) : -1;
        const bool tooManyCylinders = disk.media == 0x30 && lastCylinder >= TwoDCylinders;
        if (!tooLarge && !tooMany && !tooManyCylinders && secondHead == nullptr) {
            return;
        }
        std::vector<std::string> why;
        if (tooLarge) {
            why.push_back(concat("slot ", largest->slot, " holds ", needed,
                                 " data bytes, more than the ", trackCapacity(disk.media), " of a ",
                                 media, " track"));
        }
        if (tooMany) {
            why.push_back(concat("the tracks run to slot ", lastSlot, ", past the ", TwoDSlots,
                                 " slots of a 2D disk"));
        }
        if (tooManyCylinders) {
            why.push_back(concat("the tracks run to cylinder ", lastCylinder, ", past the ",
                                 TwoDCylinders, " cylinders of a 1D disk"));
        }
        if (secondHead != nullptr) {
            why.push_back(concat("slot ", secondHead->slot, " holds the records of cylinder ",
                                 slotCylinder(disk.layout, secondHead->slot),
                                 " head 1, a head that a ", media, " disk lacks"));
        }
        // Tracks of one head, however the slots number them.
        const bool oneHead =
            disk.layout == Layout::OnePerSlot || (isOneSided(disk.media) && secondHead == nullptr);
        const char* fits = needed > HighDensityTrackBytes     ? nullptr
                           : needed > DoubleDensityTrackBytes ? "2HD"
                           : oneHead                          ? "1DD"
                           : lastSlot >= TwoDSlots            ? "2DD"
                                                              : "2D";
        note(ProblemCode::MediaLayoutMismatch, Place{disk.index, {}, {}, disk.offset, {}},
             concat("media byte ", hexByte(disk.media), " (", media, "), but ", joined(why),
                    fits != nullptr ? concat(": the layout fits ", fits)
                                    : concat(": more than any medium's ", HighDensityTrackBytes,
                                             " bytes a track")));
    }

    // Whether a track of a one-sided disk lies where slot = 2C + H puts head
    // 1, its records saying so: the disk uses two sides.
    static bool isSecondHead(const DiskReport& disk, const TrackReport& track) {
        return isOneSided(disk.media) && disk.layout == Layout::TwoSided &&
               slotHead(disk.layout, track.slot) == 1 && track.h.low == 1 && track.h.high == 1;
    }

    // "a", "a, and b", "a, b, and c".
    static std::string joined(const std::vector<std::string>& parts) {
        std::string text;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            text += i == 0 ? "" : i + 1 == parts.size() ? ", and " : ", ";
            text += parts[i];
        }
        return text;
    }

    void checkTrackOrder(const DiskReport& disk) {
        const TrackReport* previous = nullptr;
        for (const TrackReport& track : disk.tracks) {
            if (!track.listed) {
                continue;
            }
            if (previous != nullptr && track.offset < previous->offset) {
                note(ProblemCode::TracksOutOfOrder,
                     Place{disk.index, track.slot, {}, disk.offset + track.offset, {}},
                     concat("track offset ", track.offset, ", before slot ", previous->slot, " at ",
                            previous->offset));
            }
            previous = &track;
        }
    }

    // Sorted by where they start, each track must end before the next starts.
    void checkOverlaps(const DiskReport& disk) {
        const std::int64_t end = std::min<std::int64_t>(disk.offset + disk.sizeField, reach_);
        std::vector<Extent>& extents = extents_;
        for (Extent& extent : extents) {
            extent.end = std::min(extent.end, end);
        }
        extents.erase(std::remove_if(extents.begin(), extents.end(),
                                     [](const Extent& e) { return e.end <= e.start; }),
                      extents.end());
        const auto byStart = [](const Extent& a, const Extent& b) {
            return std::tie(a.start, a.slot) < std::tie(b.start, b.slot);
        };
        if (!std::is_sorted(extents.begin(), extents.end(), byStart)) {
            std::sort(extents.begin(), extents.end(), byStart);
        }
        const Extent* reaching = nullptr;
        for (const Extent& extent : extents) {
            if (reaching != nullptr && extent.start < reaching->end) {
                note(ProblemCode::TracksOverlap,
                     Place{disk.index, reaching->slot,
                           recordReaching(disk, reaching->slot, extent.start), extent.start,
                           extent.slot},
                     concat("the records of slot ", reaching->slot, " reach into those of slot ",
                            extent.slot, ", which start at offset ", extent.start));
            }
            if (reaching == nullptr || extent.end > reaching->end) {
                reaching = &extent;
            }
        }
        extents.clear();
    }

    // The first record of `slot` whose data reaches `offset`: read where the
    // report keeps the track's records, else the track is listed again,
    // which only an overlap costs, and only where the listing's array holds
    // another slot's: the tracks that overlap one track are found one after
    // another.
    std::int32_t recordReaching(const DiskReport& disk, std::int32_t slot, std::int64_t offset) {
        const TrackReport* kept = keptTrack(disk, slot);
        if (kept == nullptr && slot != listedSlot_) {
            d88::TrackListing listing{};
            listTrack(slot, listing);
        }
        const SectorRecordInfo* first = kept != nullptr ? kept->records.data() : walked_;
        const auto last = first + static_cast<std::ptrdiff_t>(kept != nullptr ? kept->records.size()
                                                                              : listedRecords_);
        if (first == last) {
            return 0;
        }
        // Records follow one another: their ends rise.
        const auto reaching = std::partition_point(
            first, last - 1,
            [offset](const SectorRecordInfo& r) { return recordEnd(r) <= offset; });
        return static_cast<std::int32_t>(reaching - first);
    }

    // The report of `slot` where it holds the track's records, walked: none
    // where the report keeps no records, or the slot's are another's.
    const TrackReport* keptTrack(const DiskReport& disk, std::int32_t slot) const {
        if (!listSectors_) {
            return nullptr;
        }
        for (const TrackReport& track : disk.tracks) {
            if (track.slot == slot && track.listed && !track.sharedWith && !track.inside) {
                return &track;
            }
        }
        return nullptr;
    }

    void checkCuts(const DiskReport& disk) {
        for (const PlannedFile& file : disk.tolvcut.files) {
            if (file.bytes >= file.expected) {
                continue;
            }
            Place place{disk.index, {}, {}, {}, {}};
            std::string at;
            if (file.stop) {
                const d88::SectorAddress& a = *file.stop;
                place.slot = a.track;
                at = concat("; the run stops at slot ", a.track, " C ", a.c, " H ", a.h, " R ", a.r,
                            " N ", a.n);
            }
            note(ProblemCode::CutShort, place,
                 file.bytes == 0 ? concat("tolvcut does not cut ", file.name, at)
                                 : concat("tolvcut cuts only ", file.bytes, " of the ",
                                          file.expected, " bytes of ", file.name, at));
        }
    }

    // A file whose run reads damaged records, at the disk.
    void checkCutDamage(const DiskReport& disk) {
        for (const PlannedFile& file : disk.tolvcut.files) {
            if (!file.damage.empty()) {
                note(ProblemCode::CutFileDamaged, Place{disk.index, {}, {}, {}, {}},
                     concat(file.name, ": ", damageSummary(file.damage)));
            }
        }
    }

    // A byte of the disk's header, which the window holds.
    int headerByte(std::int64_t position) {
        const ByteSpan byte = window_.view(position, 1);
        return byte.size == 1 ? byte.bytes[0] : 0;
    }

    ImageWindow& window_;  // read straight only where the reader has no call for it
    d88::D88Image& image_;
    std::int64_t reach_;
    bool listSectors_;
    RecordWalk walk_;
    std::vector<Problem>* problems_ = nullptr;
    // Problems counted and not kept: the current disk's, as the most kept
    // would count them had each disk's been let go before it.
    bool countOnly_ = false;
    std::size_t counted_ = 0;
    std::vector<SectorRecordInfo> listing_;
    // The records of the track walked last: the listing's array's, or those
    // of the track's report that took it.
    const SectorRecordInfo* walked_ = nullptr;
    std::int32_t listedSlot_ = -1;   // the slot whose records it holds, the first
    std::size_t listedRecords_ = 0;  // of them
    d88::ListingEnd listedEnd_ = d88::ListingEnd::Absent;  // and where their listing ended
    std::vector<std::size_t> order_;
    std::vector<SectorRecordInfo> trackZero_;           // the current disk's, for the verdict
    bool relistTrackZero_ = false;                      // or listed again for it
    std::vector<RecordDamage> damage_;                  // its listed records' damage and marks
    std::bitset<d88::TrackSlots> searchLeavesListing_;  // and its slots searched past them
    std::bitset<d88::TrackSlots> swappedCounts_;        // and those of count-bytes-swapped
    TrackTable table_{};                                // the current disk's
    std::vector<Extent> extents_;                       // the current disk's tracks
    std::vector<std::int64_t> starts_;                  // where they start, in order
    std::vector<ListedEnd> listedEnds_;                 // the current disk's complete tracks
    std::uint32_t highestListed_ = 0;                   // and the highest offset of a listed one
    std::int64_t recordsWalked_ = 0;                    // and the records its listings walked
    std::vector<std::uint8_t> run_;                     // what the verdict's runs read
};

DiskInspector::DiskInspector(ImageWindow& window, d88::D88Image& reader, bool listSectors,
                             RecordWalk walk)
    : checks_(std::make_unique<Checks>(window, reader, listSectors, walk)) {}

DiskInspector::~DiskInspector() = default;

DiskReport DiskInspector::inspect(std::int32_t index, std::int64_t offset,
                                  std::vector<Problem>& problems) {
    return checks_->inspect(index, offset, problems);
}

void DiskInspector::keepNoProblems() {
    checks_->keepNoProblems();
}

}  // namespace d88info
