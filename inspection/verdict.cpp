/*
 * Works out what tolvcut does with one disk. judgeDisk identifies the disk by its label sector;
 * where that fails it returns a kind and a reason in words, and for a missing label it looks
 * through the records of track 0 to explain why. For a recognised disk with a plan, planFile
 * performs the read of each file and then walks the same addresses again to note where it stopped
 * and which records were damaged or marked. The calls on the reader after identification name no
 * disk, so they work on its current one.
 */
#include "inspection/verdict.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <iterator>
#include <string>

#include "inspection/asciitext.h"
#include "inspection/recorddamage.h"
#include "series/catalogue.h"
#include "series/labelsector.h"

namespace d88info {

namespace {

std::string addressText(std::int32_t c, std::int32_t h, std::int32_t r, std::int32_t n) {
    // Large enough for any values: 11 characters of text, four numbers of up to 11 characters and
    // the NUL make 56.
    char text[64];
    std::snprintf(text, sizeof text, "C %d H %d R %d N %d", c, h, r, n);
    return text;
}

const std::string& labelAddress() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::string text = addressText(series::LabelCylinder, series::LabelHead,
                                                series::LabelRecord, series::LabelSizeCode) +
                                    " on track " + std::to_string(series::LabelTrack);
    return text;
}

bool isLabelAddress(const d88::SectorRecordInfo& record) {
    return record.c == series::LabelCylinder && record.h == series::LabelHead &&
           record.r == series::LabelRecord && record.n == series::LabelSizeCode;
}

const TrackReport* findTrack(const DiskReport& disk, std::int32_t slot) {
    // disk.tracks leaves out slots with a zero offset, so a slot number is no index into it and
    // has to be searched for. Null means the slot is absent.
    for (const TrackReport& track : disk.tracks) {
        if (track.slot == slot) {
            return &track;
        }
    }
    return nullptr;
}

std::string quoted(const std::string& bytes) {
    return "\"" + escapeBytes(bytes) + "\"";
}

// Why the label read found nothing, in terms of what track 0 holds.
std::string noLabelReason(d88::D88Image& image, const DiskReport& disk,
                          const std::vector<d88::SectorRecordInfo>& records, Verdict& verdict) {
    // The cases run from the most basic to the most detailed, and the first that fits gives the
    // reason. The later ones rely on the earlier: from here on the track must exist, then be
    // listed, then have records.
    const TrackReport* track = findTrack(disk, series::LabelTrack);
    const std::string none = "no label sector (" + labelAddress() + ")";
    if (track == nullptr) {
        return none + ": track 0 is absent";
    }
    if (!track->listed) {
        return none + ": track 0's offset " + std::to_string(track->offset) +
               " lies outside the disk";
    }
    // Each record with the label's R is kept in the verdict, whichever reason is returned below.
    // The index is the place within `records`, so that vector must be the listing of track 0 from
    // its first record.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const d88::SectorRecordInfo& record = records[i];
        if (record.r == series::LabelRecord) {
            verdict.nearMisses.push_back(NearMiss{static_cast<std::int32_t>(i), record});
        }
    }
    // Looking through the near misses is enough, since a record with the label's full address also
    // has its R and was kept above.
    const auto exact =
        std::find_if(verdict.nearMisses.begin(), verdict.nearMisses.end(),
                     [](const NearMiss& miss) { return isLabelAddress(miss.fields); });
    if (exact != verdict.nearMisses.end()) {
        const std::string which = "record " + std::to_string(exact->record) + " of track 0";
        // The listing holds the label's address, yet no label was read. The reader's own search
        // tells the two causes apart: it finds the record, which then gave no data, or it stops
        // before reaching it.
        const std::int32_t found =
            image.findSector(series::LabelTrack, series::LabelCylinder, series::LabelHead,
                             series::LabelRecord, series::LabelSizeCode);
        if (found >= 0) {
            return "the label sector (" + labelAddress() + ", " + which + ") holds no data";
        }
        return none + " that tolvcut finds: it is " + which +
               ", past where tolvcut's search of the track stops";
    }
    if (records.empty()) {
        return none + ": track 0 holds no records";
    }
    if (!verdict.nearMisses.empty()) {
        std::string instead;
        for (const NearMiss& miss : verdict.nearMisses) {
            instead += (instead.empty() ? "" : ", ") +
                       addressText(miss.fields.c, miss.fields.h, miss.fields.r, miss.fields.n);
        }
        return none + "; track 0 has " + instead + " instead";
    }
    // `records` is not empty here, so both iterators can be dereferenced. Sectors with R 1 to 8
    // give "R 1 to 8", a single one just "R 1".
    const auto [low, high] = std::minmax_element(
        records.begin(), records.end(),
        [](const d88::SectorRecordInfo& a, const d88::SectorRecordInfo& b) { return a.r < b.r; });
    // Says that the listing was cut off, since the label sector may have lain beyond the cut.
    // Other endings add nothing.
    const char* cut = track->end == d88::ListingEnd::FileEnd   ? ", and then the file ends"
                      : track->end == d88::ListingEnd::DiskEnd ? ", and then the disk ends"
                                                               : "";
    return none + "; track 0 holds " + counted(records.size(), "sector", "sectors") + ", R " +
           std::to_string(low->r) +
           (records.size() == 1 ? std::string() : " to " + std::to_string(high->r)) + cut;
}

// The two overloads let one comparison serve equal_range, which compares an entry with an offset
// and also an offset with an entry.
std::int32_t offsetOf(const RecordDamage& damage) {
    return damage.offset;
}
std::int32_t offsetOf(std::int32_t offset) {
    return offset;
}

// The damage and the marks of the record a run reads at `at` in a slot that
// may hold some, each in the order of the codes: what its header shows, and
// the repeat of its address the track's listing found. Where the search
// walks past the listed records, or into a track the disk's end cuts short,
// the record is no listed one, and only its header tells.
void addReadDamage(d88::D88Image& image, const d88::SectorAddress& at,
                   const std::vector<RecordDamage>& listed, PlannedFile& planned,
                   std::int32_t& record) {
    const d88::D88Image::FoundRecord found = image.findRecord(at);
    // Set on both paths, so the caller gets -1 when no record is found.
    record = found.found ? found.fields.offset : -1;
    if (!found.found) {
        return;
    }
    // Taken from the header just found and not from `listed`, so it also works for a record that
    // the listing does not hold.
    addHeaderDamage(found.fields, at.track, found.index, planned.damage);
    addHeaderMarks(found.fields, at.track, found.index, planned.marks);
    // A binary search: the entries of `listed` must be in order of their offsets, or repeats would
    // be missed.
    const auto [from, to] =
        std::equal_range(listed.begin(), listed.end(), record,
                         [](const auto& a, const auto& b) { return offsetOf(a) < offsetOf(b); });
    // Only the repeat is copied. The other codes were appended from the header above, and copying
    // them as well would report them twice. Coming last, it also keeps DeletedData before
    // DuplicateSector.
    std::copy_if(from, to, std::back_inserter(planned.marks), [](const RecordDamage& entry) {
        return entry.code == ProblemCode::DuplicateSector;
    });
}

// The run tolvcut reads for `file`, into `run`: what it yields, where it
// stops, the damage of the records it reads, and with `listSectors` the
// sectors it takes bytes from.
PlannedFile planFile(d88::D88Image& image, const series::PlannedFile& file,
                     const DiskDamage& damage, const std::bitset<d88::TrackSlots>& mayBeDamaged,
                     std::vector<std::uint8_t>& run, bool listSectors) {
    const series::SectorAddress first = series::firstSectorOf(file.entry);
    PlannedFile planned{file.name, 0, file.entry.length, std::nullopt, {}, {}, {}};
    // The buffer is shared by the files and only grows here, so a short file after a long one
    // needs no new memory. It has to hold the whole length before readRun writes into it.
    run.resize(std::max<std::size_t>(run.size(),
                                     static_cast<std::size_t>(std::max(file.entry.length, 0))));
    planned.bytes = image.readRun(first.track, first.c, first.h, first.r, first.n, run.data(),
                                  file.entry.length);

    // The run's sectors, stepped as the run steps: whole pieces of 128 << N
    // bytes, the last one cut to the length. Those within what the run
    // counted were read, from the record the reader finds for them; the
    // first beyond is where it stopped.
    const std::int32_t pieceSize = d88::SectorSizeUnit << first.n;
    d88::SectorAddress at = first;
    if (listSectors) {
        planned.sectors.reserve(
            static_cast<std::size_t>((file.entry.length + pieceSize - 1) / pieceSize));
    }
    for (std::int32_t done = 0; done < file.entry.length;) {
        const std::int32_t piece = std::min(pieceSize, file.entry.length - done);
        // A piece counts as read only if all of it lies within the bytes the run yielded. With 512
        // of 600 bytes read, the third piece would end at 600, so it is the stop.
        const bool read = done + piece <= planned.bytes;
        // Only the first unread piece sets the stop. Without a sector list there is nothing more
        // to gather; with one the walk goes on, and the remaining sectors are listed with 0 bytes.
        if (!read && !planned.stop) {
            planned.stop = at;
            if (!listSectors) {
                break;
            }
        }
        // The record the run read is looked for only where it may be damaged,
        // or where it is listed.
        std::int32_t record = -1;
        // The range is tested first because bitset::test throws on a position outside the set.
        if (read && at.track >= 0 && at.track < d88::TrackSlots &&
            mayBeDamaged.test(static_cast<std::size_t>(at.track))) {
            addReadDamage(image, at, damage.listed, planned, record);
        } else if (read && listSectors) {
            // A slot with no possible damage needs only the record's offset for the list, so the
            // header is not examined.
            record = image.findSector(at.track, at.c, at.h, at.r, at.n);
        }
        if (listSectors) {
            planned.sectors.push_back(PlannedSector{at, read ? piece : 0, record});
        }
        done += piece;
        // Without a next address the walk ends, even if part of the length is left.
        if (!image.nextRunAddress(at)) {
            break;
        }
    }
    return planned;
}

}  // namespace

Verdict judgeDisk(d88::D88Image& image, const DiskReport& disk,
                  const std::vector<d88::SectorRecordInfo>& trackZero, const DiskDamage& damage,
                  std::vector<std::uint8_t>& run, bool listSectors) {
    Verdict verdict;
    // The index is compared with the reader's count before it is used to ask for an offset. The
    // offsets must agree too, so that the report and the reader mean the same disk.
    if (disk.index >= image.diskCount() || image.diskOffset(disk.index) != disk.offset) {
        verdict.kind = VerdictKind::NotRead;
        verdict.reason =
            "tolvcut reads only the first " + std::to_string(d88::MaxDisks) + " disks of a file";
        return verdict;
    }
    std::uint8_t label[series::LabelSectorSize];
    const series::DiskIdentity identity = series::identifyDisk(image, disk.index, label);
    verdict.labelBytes = identity.labelBytes;
    // `label` starts uninitialised and is used only for the verdicts that rest on a full label
    // sector. This is also what fills labelText and letter, which the UnknownTitle and
    // UnknownLetter cases below dereference.
    if (identity.verdict != series::LabelVerdict::NoLabelSector &&
        identity.verdict != series::LabelVerdict::ShortLabel) {
        // Built with an explicit length, as the label bytes are not a NUL-terminated string.
        verdict.labelText =
            std::string(reinterpret_cast<const char*>(label) + series::LabelTextOffset,
                        series::LabelTextLength);
        verdict.letter = label[series::DiskLetterOffset];
        verdict.labelTitle = identity.title;
    }
    switch (identity.verdict) {
        case series::LabelVerdict::NoLabelSector: {
            verdict.kind = VerdictKind::NoLabelSector;
            // Must come before notOfTheSeries is worked out, because this call fills
            // verdict.nearMisses.
            verdict.reason = noLabelReason(image, disk, trackZero, verdict);
            const TrackReport* track = findTrack(disk, series::LabelTrack);
            // A track whose listing was cut short may have lost its label sector, so it does not
            // count as proof that the disk is foreign.
            verdict.notOfTheSeries = verdict.nearMisses.empty() &&
                                     (track == nullptr || track->end == d88::ListingEnd::Complete);
            return verdict;
        }
        case series::LabelVerdict::ShortLabel:
            verdict.kind = VerdictKind::ShortLabel;
            verdict.reason = "the label sector (" + labelAddress() + ") holds only " +
                             std::to_string(identity.labelBytes) + " of its " +
                             std::to_string(series::LabelSectorSize) + " bytes";
            return verdict;
        case series::LabelVerdict::UnknownTitle:
            verdict.kind = VerdictKind::UnknownTitle;
            verdict.notOfTheSeries = true;
            verdict.reason = "the label text " + quoted(*verdict.labelText) + " at bytes " +
                             std::to_string(series::LabelTextOffset) + ".." +
                             std::to_string(series::LabelTextOffset + series::LabelTextLength - 1) +
                             " matches neither title's (" + quoted(series::TitleLabel[0]) + ", " +
                             quoted(series::TitleLabel[1]) + ")";
            return verdict;
        case series::LabelVerdict::UnknownLetter: {
            verdict.kind = VerdictKind::UnknownLetter;
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", *verdict.letter);
            verdict.reason =
                "title " + std::to_string(identity.title) + "'s label, but the disk letter " +
                quoted(std::string(1, static_cast<char>(*verdict.letter))) + " (" + byte +
                ") at byte " + std::to_string(series::DiskLetterOffset) + " is none of A, B, C, U";
            return verdict;
        }
        // The one case that does not return: everything after the switch is for recognised disks.
        case series::LabelVerdict::Recognised:
            break;
    }
    verdict.kind = VerdictKind::Recognised;
    verdict.title = identity.title;
    const series::ExtractionPlan* plan = series::extractionPlan(identity.title, identity.letter);
    // Without a plan the disk stays recognised, and its list of files is empty.
    if (plan != nullptr) {
        // Starts with the slots where a search can leave the listed records and adds those with a
        // listed entry. For the rest planFile can skip the damage lookup, which spares a record
        // search for each sector read.
        std::bitset<d88::TrackSlots> mayBeDamaged = damage.searchLeavesListing;
        for (const RecordDamage& record : damage.listed) {
            mayBeDamaged.set(static_cast<std::size_t>(record.slot));
        }
        series::PlannedFile files[series::MaxPlannedFiles];
        const int count = series::listPlannedFiles(*plan, files);
        verdict.files.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // `run` is passed on from file to file as working space; its bytes are not kept in the
            // verdict.
            verdict.files.push_back(
                planFile(image, files[i], damage, mayBeDamaged, run, listSectors));
        }
    }
    return verdict;
}

std::string diskDescription(int title, char letter) {
    // Title 1 with 'U' gives "title 1, user disk", and title 2 with 'A' gives "title 2, game disk
    // A".
    return concat("title ", title, ", ", letter == 'U' ? "user disk" : "game disk ") +
           (letter == 'U' ? "" : std::string(1, letter));
}

}  // namespace d88info
