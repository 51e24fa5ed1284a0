#include "d88merge/diskmerge.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "d88merge/mergedbytes.h"
#include "d88merge/recordchoice.h"
#include "d88merge/recordpairing.h"
#include "image/recordread.h"
#include "inspection/listedrecords.h"
#include "inspection/recorddamage.h"

namespace d88merge {

namespace {

using d88::SectorRecordInfo;
using d88info::ImageWindow;
using d88info::RecordAddress;
using d88info::TrackReport;

// The file ends inside a record's data: the dump was cut short there.
const char DataCutShort[] = "data cut short by the end of the file";

// The sum is made in 64 bits, so that a high offset plus header and data cannot overflow 32 bits.
std::int64_t recordEnd(const SectorRecordInfo& record) {
    return std::int64_t{record.offset} + d88::SectorHeaderSize + record.dataSize;
}

// The records of each input's track of one slot, and how each copy fares.
struct SlotCopies {
    SlotTracks tracks;                            // by input; null: no track
    std::vector<std::vector<bool>> damaged;       // by input, by record
    std::vector<d88info::ListedRecords> records;  // by input: what `tracks` points at
};

// Whether a copy is damaged, as copyDamage says, without naming how: what
// every copy of every record is asked.
bool isDamaged(const SectorRecordInfo& record, const ImageWindow& window) {
    return d88::recordReadFailed(record) || recordEnd(record) > window.size();
}

RecordAddress addressOf(std::int32_t slot, const SectorRecordInfo& record) {
    return RecordAddress{slot, record.c, record.h, record.r, record.n};
}

// The leading bytes of `disk`'s header as the file holds them; where its
// header can no longer be read, the name field alone.
LeadingHeader leadingHeader(ImageWindow& window, const d88info::DiskReport& disk) {
    LeadingHeader leading{};
    const std::uint8_t* header = window.header(disk.offset);
    if (header != nullptr) {
        std::copy(header, header + LeadingHeaderSize, leading.begin());
    } else {
        std::copy(disk.nameField.begin(), disk.nameField.end(), leading.begin());
    }
    return leading;
}

class DiskMerger {
public:
    DiskMerger(std::int32_t index, const std::vector<MergeSource>& sources, std::size_t limit,
               DiskSink* sink, std::size_t kept, std::size_t listRoom)
        : sources_(sources),
          index_(index),
          limit_(limit),
          sink_(sink),
          kept_(kept),
          listRoom_(listRoom) {}

    MergedDisk merge() {
        MergedDisk merged;
        DiskMerge& report = merged.report;
        report.index = index_;
        report.recordsFrom.assign(sources_.size(), 0);
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            if (sources_[i].disk != nullptr) {
                report.holders.push_back(i);
            }
        }
        const d88info::DiskReport& first = *sources_[report.holders.front()].disk;
        report.name = first.nameField;
        MergedDiskBytes bytes(leadingHeader(*sources_[report.holders.front()].window, first),
                              first.writeProtect, first.media, limit_, sink_, kept_);
        // Each input's tracks are in slot order: one cursor an input.
        std::vector<std::size_t> next(sources_.size(), 0);
        SlotCopies slot;
        slot.tracks.resize(sources_.size());
        slot.damaged.resize(sources_.size());
        slot.records.resize(sources_.size());
        for (std::int32_t s = 0; s < d88::TrackSlots && bytes.going(); ++s) {
            bool any = false;
            for (std::size_t i = 0; i < sources_.size(); ++i) {
                slot.records[i] = trackOf(i, s, next[i]);
                slot.tracks[i] = slot.records[i].empty() ? nullptr : &slot.records[i];
                any = any || slot.tracks[i] != nullptr;
            }
            if (any) {
                mergeTrack(s, slot, bytes, merged);
            }
        }
        merged.bytes = bytes.finish();
        merged.size = bytes.size();
        merged.tooLarge = bytes.tooLarge();
        merged.failed = bytes.failed();
        if (merged.bytes.empty()) {
            std::vector<RecordOrigin>().swap(merged.origins);
        }
        return merged;
    }

private:
    // Input `input`'s records of slot `slot`, where it holds the disk and
    // the track with at least one record listed, else none; those listed
    // under another slot as that slot holds them.
    d88info::ListedRecords trackOf(std::size_t input, std::int32_t slot,
                                   std::size_t& cursor) const {
        const d88info::DiskReport* disk = sources_[input].disk;
        if (disk == nullptr) {
            return {};
        }
        const std::vector<TrackReport>& tracks = disk->tracks;
        while (cursor < tracks.size() && tracks[cursor].slot < slot) {
            ++cursor;
        }
        if (cursor == tracks.size() || tracks[cursor].slot != slot || !tracks[cursor].listed) {
            return {};
        }
        // A track that a lower slot names too is listed under that slot.
        const TrackReport* track = &tracks[cursor];
        if (track->sharedWith) {
            track = &*std::find_if(tracks.begin(), tracks.end(), [&](const TrackReport& t) {
                return t.slot == *track->sharedWith;
            });
        }
        // One that starts inside a lower slot's track is listed under that
        // slot, from one of its records on.
        if (track->inside) {
            return d88info::listedRecords(*disk, *track);
        }
        return d88info::ListedRecords{track->records.data(), track->records.size()};
    }

    void mergeTrack(std::int32_t s, SlotCopies& slot, MergedDiskBytes& bytes, MergedDisk& merged) {
        DiskMerge& report = merged.report;
        // The base: the most undamaged records, the earliest input on a tie.
        std::size_t base = sources_.size();
        std::size_t bestUndamaged = 0;
        std::vector<std::size_t> holders;
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            slot.damaged[i].clear();
            if (slot.tracks[i] == nullptr) {
                continue;
            }
            holders.push_back(i);
            std::size_t undamaged = 0;
            for (const SectorRecordInfo& record : *slot.tracks[i]) {
                const bool damaged = isDamaged(record, *sources_[i].window);
                slot.damaged[i].push_back(damaged);
                undamaged += damaged ? 0 : 1;
            }
            if (base == sources_.size() || undamaged > bestUndamaged) {
                base = i;
                bestUndamaged = undamaged;
            }
        }
        if (holders.size() < report.holders.size()) {
            report.partialTracks.push_back(PartialTrack{s, holders, base});
        }
        pairing_.pair(slot.tracks, base);
        const RecordPairing& paired = pairing_;
        // A track holds at most 65,535 records: what the base lacks beyond
        // that has no room, and is reported.
        const std::size_t room =
            std::min(paired.size(), static_cast<std::size_t>(d88::MaxRecordsPerTrack));
        bytes.beginTrack(s, room);
        for (std::size_t i = 0; i < room && bytes.going(); ++i) {
            mergeRecord(s, slot, i, base, holders.size(), bytes, merged);
        }
        if (room < paired.size()) {
            report.leftOut.push_back(LeftOut{s, static_cast<std::int64_t>(paired.size() - room)});
        }
        bytes.endTrack();
    }

    void mergeRecord(std::int32_t s, const SlotCopies& slot, std::size_t record, std::size_t base,
                     std::size_t trackHolders, MergedDiskBytes& bytes, MergedDisk& merged) {
        DiskMerge& report = merged.report;
        copies_.clear();
        inputs_.clear();
        std::size_t baseCopy = 0;
        for (std::size_t i = 0; i < slot.tracks.size(); ++i) {
            const std::int32_t index = pairing_.copy(record, i);
            if (index == NoCopy) {
                continue;
            }
            if (i == base) {
                baseCopy = copies_.size();
            }
            std::size_t group = copies_.size();
            for (std::size_t k = 0; k < copies_.size(); ++k) {
                if (copies_[k].group == k && sameData(recordOf(slot, record, inputs_[k]),
                                                      inputs_[k], recordOf(slot, record, i), i)) {
                    group = k;
                    break;
                }
            }
            copies_.push_back(
                RecordCopy{i, slot.damaged[i][static_cast<std::size_t>(index)], group});
            inputs_.push_back(i);
        }
        // A record the base lacks counts the earliest input's copy as the base's.
        const bool inBase = pairing_.inBase(record);
        if (!inBase) {
            baseCopy = 0;
        }
        const RecordChoice choice = chooseCopy(copies_, baseCopy);
        const std::size_t from = copies_[choice.copy].input;
        const SectorRecordInfo& chosen = recordOf(slot, record, from);
        const RecordAddress address = addressOf(s, chosen);
        const std::size_t baseInput = copies_[baseCopy].input;
        std::string keptDamage;
        ChoiceKind kind = choice.kind;
        if (!inBase && (kind == ChoiceKind::Repaired || kind == ChoiceKind::Outvoted)) {
            // Added, not replaced: the base has no copy for it to replace.
            // It is listed with the records only some inputs hold, below.
            kind = ChoiceKind::Base;
        }
        switch (kind) {
            case ChoiceKind::Base:
                break;
            case ChoiceKind::Repaired: {
                if (!roomToList(report)) {
                    break;
                }
                std::string what;
                copyDamage(recordOf(slot, record, baseInput), *sources_[baseInput].window, what);
                report.replaced.push_back(Replacement{address, from, baseInput, what});
                break;
            }
            case ChoiceKind::Outvoted: {
                if (!roomToList(report)) {
                    break;
                }
                std::string majority;
                for (const RecordCopy& copy : copies_) {
                    if (!copy.damaged && copy.group == copies_[choice.copy].group) {
                        majority += (majority.empty() ? "" : ", ") + inputName(copy.input);
                    }
                }
                report.replaced.push_back(
                    Replacement{address, from, baseInput, "outvoted by " + majority});
                break;
            }
            case ChoiceKind::Conflict: {
                ++report.conflictRecords;
                if (!roomToList(report)) {
                    break;
                }
                Conflict conflict{address, {}, from};
                for (const RecordCopy& copy : copies_) {
                    if (!copy.damaged) {
                        conflict.inputs.push_back(copy.input);
                    }
                }
                report.conflicts.push_back(std::move(conflict));
                break;
            }
            case ChoiceKind::StillDamaged: {
                ++report.damagedRecords;
                // The kept copy's damage is needed for the files cut from
                // the disk held, listed or not.
                const bool listed = roomToList(report);
                if (!listed && !bytes.held()) {
                    break;
                }
                StillDamaged damaged{address, {}, from, choice.majority};
                damaged.copies.reserve(copies_.size());
                for (const RecordCopy& copy : copies_) {
                    std::string what;
                    copyDamage(recordOf(slot, record, copy.input), *sources_[copy.input].window,
                               what);
                    damaged.copies.push_back(
                        CopyDamage{copy.input, *report.damageTexts->insert(std::move(what)).first});
                }
                keptDamage = std::string(damaged.copies[choice.copy].what);
                if (listed) {
                    report.damaged.push_back(std::move(damaged));
                }
                break;
            }
        }
        if (copies_.size() < trackHolders && roomToList(report)) {
            report.partialRecords.push_back(PartialRecord{address, inputs_, from});
        }
        const std::size_t offset = writeRecord(chosen, *sources_[from].window, bytes);
        if (bytes.held() && (from != base || !keptDamage.empty())) {
            merged.origins.push_back(RecordOrigin{offset, s, chosen.r, from, base, keptDamage});
        } else if (!bytes.held() && !merged.origins.empty()) {
            std::vector<RecordOrigin>().swap(merged.origins);
        }
        ++report.recordsFrom[from];
        ++report.records;
    }

    // Whether the report's lists of records have room for one more entry;
    // one left out is counted.
    bool roomToList(DiskMerge& report) {
        if (listRoom_ > 0) {
            --listRoom_;
            return true;
        }
        ++report.unlisted;
        return false;
    }

    const SectorRecordInfo& recordOf(const SlotCopies& slot, std::size_t record,
                                     std::size_t input) const {
        return (*slot.tracks[input])[static_cast<std::size_t>(pairing_.copy(record, input))];
    }

    // Whether copies `x` of input `a` and `y` of input `b` hold the same
    // data: the same data size, and the same bytes as far as each file holds
    // them. Each copy is read through its own input's window, so that both
    // views stay valid together.
    bool sameData(const SectorRecordInfo& x, std::size_t a, const SectorRecordInfo& y,
                  std::size_t b) const {
        if (x.dataSize != y.dataSize) {
            return false;
        }
        const auto size = static_cast<std::size_t>(x.dataSize);
        const d88info::ByteSpan dataX =
            sources_[a].window->view(std::int64_t{x.offset} + d88::SectorHeaderSize, size);
        const d88info::ByteSpan dataY =
            sources_[b].window->view(std::int64_t{y.offset} + d88::SectorHeaderSize, size);
        // The views differ in size when one file ends inside the data: 256 bytes against 100 make
        // the copies unequal. Two empty views are equal, and memcmp is then not called, as its
        // pointers must be valid even for a size of 0.
        return dataX.size == dataY.size &&
               (dataX.size == 0 || std::memcmp(dataX.bytes, dataY.bytes, dataX.size) == 0);
    }

    static std::size_t writeRecord(const SectorRecordInfo& record, ImageWindow& window,
                                   MergedDiskBytes& bytes) {
        const auto total = static_cast<std::size_t>(d88::SectorHeaderSize + record.dataSize);
        // The view may come back shorter than asked. If the file ends inside the header, the
        // header is written as zeros with no data; if it ends later, the data bytes present are
        // handed on. With a 16-byte header and 116 bytes in view, that is 100 bytes of data.
        const d88info::ByteSpan span = window.view(record.offset, total);
        std::uint8_t header[d88::SectorHeaderSize] = {};
        if (span.size >= static_cast<std::size_t>(d88::SectorHeaderSize)) {
            std::memcpy(header, span.bytes, sizeof header);
        }
        if (span.size <= sizeof header) {
            return bytes.addRecord(header, header, 0);
        }
        return bytes.addRecord(header, span.bytes + sizeof header, span.size - sizeof header);
    }

    const std::vector<MergeSource>& sources_;
    std::int32_t index_;
    std::size_t limit_;
    DiskSink* sink_;
    std::size_t kept_;
    std::size_t listRoom_;
    std::vector<RecordCopy> copies_;
    std::vector<std::size_t> inputs_;
    RecordPairing pairing_;
};

}  // namespace

bool copyDamage(const SectorRecordInfo& record, const ImageWindow& window, std::string& what) {
    std::vector<d88info::RecordDamage> damage;
    d88info::addHeaderDamage(record, 0, 0, damage);
    what.clear();
    for (const d88info::RecordDamage& entry : damage) {
        what += (what.empty() ? "" : ", ") + entry.what;
    }
    if (recordEnd(record) > window.size()) {
        what += (what.empty() ? "" : ", ") + std::string(DataCutShort);
    }
    return !what.empty();
}

MergedDisk mergeDisk(std::int32_t index, const std::vector<MergeSource>& sources, std::size_t limit,
                     DiskSink* sink, std::size_t kept, std::size_t listRoom) {
    return DiskMerger(index, sources, limit, sink, kept, listRoom).merge();
}

}  // namespace d88merge
