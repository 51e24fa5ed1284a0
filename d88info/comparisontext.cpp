/*
 * Words a finished comparison of two images as text, without comparing the images again. Control
 * starts at begin, passes through disk once for each pair and finishes at end; disk adds to the
 * counters that end prints, so the totals are right only in that order and with a new writer for
 * each comparison. For a pair, renderDisk lists the differing records and then renderFiles the cut
 * files. Which dump to prefer is decided by takeFrom; fileLine only finds the words for the
 * reason, from what sideFault says of each side.
 */
#include "d88info/comparisontext.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "d88info/textreport.h"
#include "inspection/asciitext.h"
#include "inspection/fieldnames.h"
#include "inspection/verdict.h"

namespace d88info {

namespace {

const char* sideName(Side side) {
    return side == Side::A ? "A" : "B";
}

Side otherSide(Side side) {
    return side == Side::A ? Side::B : Side::A;
}

// A status for which statusName has no name still shows its value, followed by "(unknown)".
std::string statusText(std::int32_t status) {
    const char* name = statusName(status);
    return concat(hexByte(status), " (", name != nullptr ? name : "unknown", ")");
}

// "1 byte differs, at byte 40", "3 bytes differ, the first at byte 9"
std::string differingBytesText(std::int64_t count, std::int64_t firstAt) {
    return concat(counted(static_cast<std::size_t>(count), "byte", "bytes"),
                  count == 1 ? " differs, at byte " : " differ, the first at byte ", firstAt);
}

// valueA and valueB change meaning with the kind: for most kinds they are the two sides' values,
// but for Data they are a count and an offset. The kinds of something on one side only use
// neither.
std::string differenceText(const Difference& d) {
    switch (d.kind) {
        case DifferenceKind::Data:
            return "data: " + differingBytesText(d.valueA, d.valueB);
        case DifferenceKind::Status:
            return concat("status: A ", statusText(d.valueA), ", B ", statusText(d.valueB));
        case DifferenceKind::Deleted:
            return concat("deleted-data mark: A ", hexByte(d.valueA), ", B ", hexByte(d.valueB));
        case DifferenceKind::Size:
            return concat("data size: A ", d.valueA, ", B ", d.valueB);
        case DifferenceKind::OnlyInA:
            return "only in A";
        case DifferenceKind::OnlyInB:
            return "only in B";
        case DifferenceKind::TrackOnlyInA:
            return "track only in A";
        case DifferenceKind::TrackOnlyInB:
            return "track only in B";
    }
    // Reached only by a kind that has no case above; its line would then end after the place.
    return "";
}

std::string differenceLine(const Difference& d) {
    char place[64];
    // A difference of a whole track has no single record to name, so blanks stand where C, H, R
    // and N would be.
    if (isWholeTrack(d.kind)) {
        std::snprintf(place, sizeof place, "  slot %3d  %30s", d.at.slot, "");
    } else {
        // With numbers of up to three digits this takes 38 characters; snprintf cuts longer ones
        // off at the buffer's end.
        std::snprintf(place, sizeof place, "  slot %3d  C %3d  H %3d  R %3d  N %3d", d.at.slot,
                      d.at.c, d.at.h, d.at.r, d.at.n);
    }
    return concat(place, "  ", differenceText(d), "\n");
}

// The result can be null, which sideFault tests for before it reads the plan.
const PlannedFile* fileOf(const FileComparison& file, Side side) {
    return side == Side::A ? file.fileA : file.fileB;
}

// What tolvcut makes of one side's disk, in a few words.
std::string verdictText(const DiskReport* disk) {
    if (disk == nullptr) {
        return "no such disk";
    }
    const Verdict& verdict = disk->tolvcut;
    switch (verdict.kind) {
        case VerdictKind::Recognised:
            // The letter is dereferenced without a test, so a recognised verdict must carry one.
            return diskDescription(verdict.title, static_cast<char>(*verdict.letter));
        case VerdictKind::NotRead:
            return "not read";
        default:
            return "not recognised";
    }
}

// A damaged record of a run in a few words: "a data CRC error in slot 23 R
// 6", "deleted data in slot 23 R 7".
std::string damageText(const RecordDamage& damage) {
    const std::string& what = damage.what;
    // The length is tested first because size() - 5 would wrap around for a shorter text.
    const bool error = what.size() >= 5 && what.compare(what.size() - 5, 5, "error") == 0;
    const char* article = !error ? "" : what[0] == 'I' ? "an " : "a ";
    return concat(article, what, " in slot ", damage.slot, " R ", damage.r);
}

std::vector<std::string> damageTexts(const std::vector<RecordDamage>& damages) {
    std::vector<std::string> texts;
    for (const RecordDamage& damage : damages) {
        texts.push_back(damageText(damage));
    }
    return texts;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The first part is tested before the last, so a single part gets no "and": "x", then "x
        // and y", then "x, y and z". No parts give an empty text.
        text += i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

// What is wrong with the file tolvcut would cut from one side, or nothing
// when it would cut all its bytes from clean records.
struct SideFault {
    std::string text;  // "has a data CRC error in slot 23 R 6", "cuts only 2048 of 4096 bytes"
    // Set for damaged records, not for a file that is merely short or not cut; fileLine picks the
    // good side's words by it.
    bool damaged = false;

    bool clean() const { return text.empty(); }
};

// The checks go from worst to mildest: no file at all, then damaged records, then missing bytes.
// Damage and shortness can meet in one text, while a file with neither gets an empty text, which
// clean() reads as no fault.
SideFault sideFault(const FileComparison& file, Side side) {
    const PlannedFile* planned = fileOf(file, side);
    if (planned == nullptr || planned->bytes == 0) {
        return SideFault{"does not cut it", false};
    }
    const std::vector<std::string> damage = damageTexts(file.damage(side));
    const std::string shortText =
        planned->bytes < planned->expected
            ? concat("cuts only ", planned->bytes, " of ", planned->expected, " bytes")
            : "";
    if (damage.empty()) {
        return SideFault{shortText, false};
    }
    // With both faults this reads "has a data CRC error in slot 23 R 6, and cuts only 2048 of 4096
    // bytes".
    return SideFault{concat("has ", joined(damage), shortText.empty() ? "" : ", and ", shortText),
                     true};
}

// "MUS103 differs: A has a data CRC error in slot 23 R 6, B has none: take it from B"
// The side to take it from is takeFrom's, as the JSON's `take` says it.
std::string fileLine(const FileComparison& file) {
    const SideFault a = sideFault(file, Side::A);
    const SideFault b = sideFault(file, Side::B);
    std::string line = concat("    ", file.name, " differs: ");
    const Take take = takeFrom(file);
    if (take != Take::A && take != Take::B) {
        // Testing A alone is enough only as long as takeFrom names a side whenever just one of the
        // two is clean.
        if (a.clean()) {
            return line + "both read cleanly, yet the bytes differ: neither can be preferred\n";
        }
        return line + concat("A ", a.text, "; B ", b.text, ": neither is whole and clean\n");
    }
    const Side good = take == Take::A ? Side::A : Side::B;
    const Side bad = otherSide(good);
    const SideFault& fault = good == Side::A ? b : a;
    // takeFrom may name only a side that has a plan for the file, since the pointer is
    // dereferenced untested.
    const PlannedFile& goodFile = *fileOf(file, good);
    // The good side is described by what the bad one lacks. If A is undamaged but short, the line
    // reads "A cuts only 2048 of 4096 bytes, B cuts all 4096 bytes: take it from B"; "has none"
    // would have nothing to refer to there.
    return line + concat(sideName(bad), " ", fault.text, ", ", sideName(good), " ",
                         fault.damaged ? std::string("has none")
                                       : concat("cuts all ", goodFile.expected, " bytes"),
                         ": take it from ", sideName(good), "\n");
}

void renderFiles(std::string& text, const DiskComparison& disk) {
    const std::string verdictA = verdictText(disk.diskA);
    const std::string verdictB = verdictText(disk.diskB);
    // A verdict both sides share is said once, without the letters A and B.
    const std::string verdict =
        verdictA == verdictB ? verdictA : concat("A ", verdictA, ", B ", verdictB);
    const std::size_t differing = countDifferingFiles(disk);
    std::string files;
    // Tested before the count of differing files, which is also 0 for an empty list and would give
    // "the same 0 files".
    if (disk.files.empty()) {
        files = "nothing to cut";
    } else if (differing == 0) {
        files = concat("the same ", counted(disk.files.size(), "file", "files"));
    } else {
        // The noun follows the total and the verb the differing count: "1 of 12 files differs", "3
        // of 12 files differ".
        files = concat(differing, " of ", counted(disk.files.size(), "file", "files"),
                       differing == 1 ? " differs" : " differ");
    }
    text += concat("  tolvcut  ", verdict, ": ", files, "\n");
    for (const FileComparison& file : disk.files) {
        if (!file.same) {
            text += fileLine(file);
        } else if (bothDamaged(file)) {
            // Agreement proves little when both reads failed, so this file gets a line although
            // its bytes match. Other matching files are covered by the summary alone.
            text += concat("    ", file.name,
                           ": the same bytes, but both dumps read them with errors: neither is "
                           "known good; dump again\n");
        }
    }
}

// A file both sides would cut alike from records whose reads failed.
bool anyBothDamaged(const DiskComparison& disk) {
    // The same condition as the second branch in renderFiles. The two must stay in step, or a
    // pair's warning would be dropped in disk() before it is rendered.
    return std::any_of(disk.files.begin(), disk.files.end(),
                       [](const FileComparison& file) { return file.same && bothDamaged(file); });
}

bool recognised(const DiskReport* disk) {
    return disk != nullptr && disk->tolvcut.kind == VerdictKind::Recognised;
}

void renderDisk(std::string& text, const DiskComparison& disk) {
    if (disk.diskA == nullptr || disk.diskB == nullptr) {
        // At least one side must be present; with both null this would dereference a null pointer.
        const DiskReport& only = disk.diskA != nullptr ? *disk.diskA : *disk.diskB;
        text += concat("\ndisk ", disk.index, ": only in ", disk.diskA != nullptr ? "A" : "B", ", ",
                       counted(only.tracks.size(), "track", "tracks"), "\n");
    } else {
        // "the same records" can still head a pair that gets printed, when its cut files differ or
        // both dumps read one with errors.
        text += concat("\ndisk ", disk.index, ": ",
                       disk.differenceCount() == 0
                           ? std::string("the same records")
                           : counted(disk.differenceCount(), "difference", "differences"),
                       "\n");
        for (const Difference& difference : disk.differences) {
            text += differenceLine(difference);
        }
        if (disk.unlisted > 0) {
            text += concat("  ", counted(disk.unlisted, "difference", "differences"),
                           " more not listed: the comparison lists at most ", MaxListedDifferences,
                           " differences\n");
        }
    }
    // One recognised side is enough, so the files are also reported where the other disk is absent
    // or not recognised.
    if (recognised(disk.diskA) || recognised(disk.diskB)) {
        renderFiles(text, disk);
    }
}

std::string imageLine(const char* side, const ImageSummary& image) {
    return concat(side, "  ", pathForText(image.file), ": ", counted(image.size, "byte", "bytes"),
                  ", ", counted(image.diskCount, "disk", "disks"), "\n");
}

}  // namespace

std::string ComparisonTextWriter::begin(const ImageSummary& a, const ImageSummary& b) {
    return imageLine("A", a) + imageLine("B", b);
}

std::string ComparisonTextWriter::disk(const DiskComparison& disk) {
    const std::size_t differing = countDifferingFiles(disk);
    const bool oneSided = disk.diskA == nullptr || disk.diskB == nullptr;
    // A disk that only one image has makes the pair differ, whatever the two counts say.
    const bool differs = disk.differenceCount() > 0 || differing > 0 || oneSided;
    // A disk alike on both sides is said only where both read its files
    // with errors.
    if (!differs && !anyBothDamaged(disk)) {
        // Leaving before the counters are touched loses nothing, as each of the three would grow
        // by 0 here.
        return std::string();
    }
    std::string text;
    renderDisk(text, disk);
    differences_ += disk.differenceCount();
    files_ += differing;
    // A pair printed only for its shared read errors is not counted as differing.
    disks_ += differs ? 1 : 0;
    return text;
}

std::string ComparisonTextWriter::end(const TrailingComparison& trailing, bool identical,
                                      std::size_t diskCount) {
    std::string text;
    // These bytes belong to no disk, so they are reported apart and never enter the counters.
    if (trailing.differs()) {
        text += concat("\nafter the last disk: A ",
                       counted(static_cast<std::size_t>(trailing.bytesA), "byte", "bytes"), ", B ",
                       counted(static_cast<std::size_t>(trailing.bytesB), "byte", "bytes"), "; ",
                       differingBytesText(trailing.differing, trailing.firstAt), "\n");
    }
    // The caller's flag decides here; the counters are not consulted.
    if (identical) {
        text += "\nthe same: the same records and data on every disk\n";
        return text;
    }
    // The total of pairs comes from the caller because disks_ counts only those that differ. A
    // result may read "5 differences on 2 of 3 disks; 1 file tolvcut would cut differs".
    text += concat("\nthey differ: ", counted(differences_, "difference", "differences"), " on ",
                   disks_, " of ", counted(diskCount, "disk", "disks"),
                   trailing.differs() ? ", and the bytes after the last disk" : "", "; ",
                   counted(files_, "file", "files"), " tolvcut would cut ",
                   files_ == 1 ? "differs" : "differ", "\n");
    return text;
}

std::string renderComparisonText(const ImageComparison& comparison) {
    ComparisonTextWriter writer;
    // Both image pointers must be set, as they are dereferenced untested.
    std::string text = writer.begin(summaryOf(*comparison.a), summaryOf(*comparison.b));
    for (const DiskComparison& disk : comparison.disks) {
        text += writer.disk(disk);
    }
    return text + writer.end(comparison.trailing, comparison.identical, comparison.disks.size());
}

}  // namespace d88info
