#include "d88info/textreport.h"

#include <algorithm>
#include <bitset>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "d88info/decodedtext.h"
#include "inspection/asciitext.h"
#include "inspection/fieldnames.h"
#include "inspection/filedamage.h"
#include "inspection/folderstate.h"
#include "inspection/verdict.h"

namespace d88info {

namespace {

// printf-style formats for the columns. MinGW's compiler checks them as the
// C library it links (the GNU-compatible one) formats them.
#if defined(__MINGW32__)
__attribute__((format(gnu_printf, 2, 3)))
#elif defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void appendf(std::string& text, const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    // The first vsnprintf uses up `arguments`, so a second pass needs a copy taken before it.
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length of the whole text without its terminator, even when it was cut:
    // 255 still fits the buffer, 256 does not. A negative result, a formatting error, appends
    // nothing.
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof line) {
        text.append(line, static_cast<std::size_t>(length));
    } else if (length > 0) {
        // A long line (a message, a name list): formatted again in place.
        const std::size_t start = text.size();
        // One byte more than the text, for the terminator that vsnprintf writes; the second resize
        // drops it again.
        text.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[start], static_cast<std::size_t>(length) + 1, format, again);
        text.resize(start + static_cast<std::size_t>(length));
    }
    va_end(again);
}

// The lines of every disk are put together piece by piece rather than
// through appendf: a file of 64 disks has a thousand of them, and printf's
// formatting is most of what they would cost.

// `value` in decimal, right-aligned in `width` columns, as %5d puts it.
void appendRight(std::string& text, std::int64_t value, std::size_t width) {
    // The minus sign takes a column too: -1 in 5 columns gets three spaces. A number wider than
    // the column is kept whole and pushes the rest of the line to the right.
    const std::string digits = std::to_string(value);
    if (digits.size() < width) {
        text.append(width - digits.size(), ' ');
    }
    text += digits;
}

// `word` left-aligned in `width` columns, as %-8s puts it.
void appendLeft(std::string& text, const std::string& word, std::size_t width) {
    // The width counts bytes, and a longer word is not cut.
    text += word;
    if (word.size() < width) {
        text.append(width - word.size(), ' ');
    }
}

// A file's line in a list of files, as far as its bytes: its name and
// "BYTES of EXPECTED bytes", in the columns every such list shares (file
// names of eight characters at most, sizes under 100,000).
void appendFileBytes(std::string& text, const std::string& name, std::int64_t bytes,
                     std::int64_t expected) {
    constexpr std::size_t NameColumns = 8;
    constexpr std::size_t SizeColumns = 5;
    appendLeft(text, name, NameColumns);
    text += ' ';
    appendRight(text, bytes, SizeColumns);
    text += " of ";
    appendRight(text, expected, SizeColumns);
    text += " bytes";
}

// A byte as two upper-case hex digits, as %02X puts it.
void appendHexByte(std::string& text, int byte) {
    constexpr char Digits[] = "0123456789ABCDEF";
    // The mask keeps both indexes within Digits whatever the int holds: 0x1A3 comes out as "A3".
    const auto value = static_cast<unsigned>(byte) & 0xFFu;
    text += Digits[value >> 4];
    text += Digits[value & 0xFu];
}

// "5" for one value, "0-3" for a range of them.
std::string rangeText(const TrackReport& track, const ValueRange& range) {
    // Without listed records the range has no meaningful low and high, so they are not read.
    if (track.recordCount == 0) {
        return "-";
    }
    return range.low == range.high ? std::to_string(range.low) : concat(range.low, "-", range.high);
}

// How many data sizes the track's summary holds: never more than its table.
std::size_t knownDataSizes(const TrackReport& track) {
    return std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(track.dataSizeCount, 0)),
                    track.dataSizes.size());
}

std::string dataSizes(const TrackReport& track) {
    std::string text;
    for (std::size_t i = 0; i < knownDataSizes(track); ++i) {
        text += concat(text.empty() ? "" : ",", track.dataSizes.at(i));
    }
    if (track.moreDataSizes) {
        text += ",...";
    }
    return text.empty() ? "-" : text;
}

using CodeSet = std::bitset<ProblemKindCount>;

// The codes of the problems found in each track of `disk`.
std::map<std::int32_t, CodeSet> trackFlags(ProblemRange problems, std::int32_t disk) {
    std::map<std::int32_t, CodeSet> flags;
    for (const Problem& problem : problems) {
        // An empty `disk` equals no index, so the file's own problems drop out here, and so do
        // those of the disk that name no slot.
        if (problem.disk == disk && problem.slot.has_value()) {
            // The code's number serves as the bit, and flagText uses the bit as an index into
            // ProblemKinds, so the enum and that table must keep the same order. A code found
            // several times in a track sets the same bit again.
            flags[*problem.slot].set(static_cast<std::size_t>(problem.code));
        }
    }
    return flags;
}

// A report of many lines (a track of 65,535 records, 16,384 problems) goes
// to its sink in pieces of about this size as it is made, not held whole.
constexpr std::size_t TextPiece = std::size_t{64} << 10;

// Hands `text` on to `sink` once it holds a piece, and empties it; with no
// sink the text is kept whole.
void passOnPiece(std::string& text, const JsonSink* sink) {
    if (sink != nullptr && text.size() >= TextPiece) {
        (*sink)(text.data(), text.size());
        text.clear();
    }
}

// Names come in the order of ProblemKinds, not in the order the problems were found, and each
// appears once however often it occurred in the track.
std::string flagText(const CodeSet& codes) {
    std::string text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes.test(i)) {
            text += concat(text.empty() ? "" : ",", ProblemKinds[i].name);
        }
    }
    return text.empty() ? "-" : text;
}

void renderSectors(std::string& text, const TrackReport& track, const JsonSink* sink) {
    text +=
        "        record    C    H    R    N  count  deleted  status              size"
        "  file offset  density\n";
    for (std::size_t i = 0; i < track.records.size(); ++i) {
        const d88::SectorRecordInfo& r = track.records[i];
        const char* status = statusName(r.status);
        appendf(text,
                "        %6zu  %3d  %3d  %3d  %3d  %5d  0x%02X     0x%02X %-15s %5d  %11d  0x%02X "
                "%s\n",
                i, r.c, r.h, r.r, r.n, r.sectorCount, r.deletedMark, r.status,
                status != nullptr ? status : "unknown", r.dataSize, r.offset, r.density,
                densityName(r.density));
        passOnPiece(text, sink);
    }
}

void renderTracks(std::string& text, ProblemRange problems, const DiskReport& disk,
                  const TextDetail& detail, const JsonSink* sink) {
    if (disk.tracks.empty()) {
        return;
    }
    const std::map<std::int32_t, CodeSet> flags = trackFlags(problems, disk.index);
    text += "    slot  disk offset  sectors  C/H      R        sizes      flags\n";
    for (const TrackReport& track : disk.tracks) {
        const auto found = flags.find(track.slot);
        const std::string ch = rangeText(track, track.c) + "/" + rangeText(track, track.h);
        appendf(text, "    %4d  %11u  %7d  %-7s  %-7s  %-9s  %s\n", track.slot, track.offset,
                track.recordCount, ch.c_str(), rangeText(track, track.r).c_str(),
                dataSizes(track).c_str(),
                found != flags.end() ? flagText(found->second).c_str() : "-");
        if (detail.sectors && !track.records.empty()) {
            renderSectors(text, track, sink);
        }
    }
}

// The verdict's reason, with the label it quotes also decoded where the
// terminal shows Japanese.
std::string reasonText(const Verdict& verdict, const TextDetail& detail) {
    // A label that was not read in full has no `labelText`, and the reason then stands as it is.
    return detail.decoded && verdict.labelText
               ? withDecodedBeside(verdict.reason, *verdict.labelText)
               : verdict.reason;
}

void renderVerdict(std::string& text, const Verdict& verdict, const TextDetail& detail) {
    switch (verdict.kind) {
        case VerdictKind::Recognised: {
            const std::string disk =
                diskDescription(verdict.title, static_cast<char>(*verdict.letter));
            if (verdict.files.empty()) {
                text += "  tolvcut        " + disk + ": announced, nothing to cut\n";
                return;
            }
            text += "  tolvcut        " + disk + ": cuts " +
                    counted(verdict.files.size(), "file", "files") + "\n";
            for (const PlannedFile& file : verdict.files) {
                text += "                   ";
                appendFileBytes(text, file.name, file.bytes, file.expected);
                text += file.bytes == 0 ? ", not cut" : file.bytes < file.expected ? ", short" : "";
                if (!file.damage.empty()) {
                    text += "  " + damageSummary(file.damage);
                }
                if (!file.marks.empty()) {
                    text += "  " + markSummary(file.marks);
                }
                text += "\n";
            }
            return;
        }
        case VerdictKind::NotRead:
            appendf(text, "  tolvcut        not read: %s\n", verdict.reason.c_str());
            return;
        default:
            break;
    }
    if (verdict.notOfTheSeries) {
        // Most disks are not the series' at all: the label's detail only on request.
        text += "  tolvcut        not a disk of the series\n";
        if (detail.sectors) {
            appendf(text, "                 %s\n", reasonText(verdict, detail).c_str());
        }
        return;
    }
    appendf(text, "  tolvcut        not recognised: %s\n", reasonText(verdict, detail).c_str());
}

// "16 x 256" for a track of one data size, "10 records of 256,512" for one
// of several.
std::string trackShape(const TrackReport& track) {
    if (knownDataSizes(track) == 1 && !track.moreDataSizes) {
        return concat(track.recordCount, " x ", track.dataSizes.at(0));
    }
    return concat(track.recordCount, " records of ", dataSizes(track));
}

// "40 cylinders x 2 heads, 16 x 256 bytes a track, 320 KiB", or with tracks
// of more than one shape "..., mixed: 16 x 256, 5 x 1024 bytes a track, ...".
// What trackShape says of a track, as plain numbers: two tracks of one
// shape have the same text, and tracks of two shapes different ones, so
// that the text is made once for each shape rather than for every track.
bool sameShape(const TrackReport& a, const TrackReport& b) {
    const auto known = static_cast<std::ptrdiff_t>(knownDataSizes(a));
    return a.recordCount == b.recordCount && a.dataSizeCount == b.dataSizeCount &&
           a.moreDataSizes == b.moreDataSizes &&
           std::equal(a.dataSizes.begin(), a.dataSizes.begin() + known, b.dataSizes.begin());
}

// Takes one pass over the tracks that hold records, collecting the highest cylinder, the heads,
// the bytes and the shapes in the order they first appear. Cylinders are counted up to the
// highest, gaps included: records in slots 0 and 78 alone, with slot = 2C + H, reach cylinder 39
// and give "40 cylinders x 1 head".
std::string geometryText(const DiskReport& disk) {
    constexpr std::size_t MaxShapes = 4;
    std::vector<std::string> shapes;
    std::vector<const TrackReport*> shaped;  // a track of each shape, as `shapes`
    bool moreShapes = false;
    bool twoHeads = false;
    std::int32_t lastCylinder = -1;
    std::int64_t bytes = 0;
    for (const TrackReport& track : disk.tracks) {
        // A track in the table without listed records adds neither a cylinder nor a shape.
        if (track.recordCount == 0) {
            continue;
        }
        lastCylinder = std::max(lastCylinder, slotCylinder(disk.layout, track.slot));
        // With one track a slot slotHead gives 0 throughout, so such a disk comes out as "1 head".
        twoHeads = twoHeads || slotHead(disk.layout, track.slot) == 1;
        bytes += track.dataBytes;
        // `shaped` has at most MaxShapes entries, so this search stays short however many tracks
        // there are.
        const bool known = std::any_of(shaped.begin(), shaped.end(),
                                       [&](const TrackReport* t) { return sameShape(*t, track); });
        if (!known) {
            // A fifth shape is not stored, so later tracks of that shape are unknown again; they
            // just set the flag once more. Their bytes and cylinders have been counted above all
            // the same.
            if (shapes.size() < MaxShapes) {
                shapes.push_back(trackShape(track));
                shaped.push_back(&track);
            } else {
                moreShapes = true;
            }
        }
    }
    // Empty exactly when no track held a record. Past this point shapes[0] exists.
    if (shapes.empty()) {
        return "no formatted tracks";
    }
    std::string tracks = shapes.size() == 1 ? shapes[0] : "mixed: " + shapes[0];
    for (std::size_t i = 1; i < shapes.size(); ++i) {
        tracks += ", " + shapes[i];
    }
    const char* more = moreShapes ? ", ..." : "";
    char size[32];
    // Whole KiB go without a decimal: 327680 bytes give "320 KiB", 1536 give "1.5 KiB". The cast
    // is there because %lld wants a long long, whichever type std::int64_t is on the platform.
    if (bytes % 1024 == 0) {
        std::snprintf(size, sizeof size, "%lld KiB", static_cast<long long>(bytes / 1024));
    } else {
        std::snprintf(size, sizeof size, "%.1f KiB", static_cast<double>(bytes) / 1024);
    }
    // Cylinders count from 0, hence the 1 added, and the singular when the last one is 0.
    return concat(lastCylinder + 1, lastCylinder == 0 ? " cylinder x " : " cylinders x ",
                  twoHeads ? "2 heads, " : "1 head, ", tracks, more, " bytes a track, ", size);
}

void renderDisk(std::string& text, ProblemRange problems, const DiskReport& disk,
                const TextDetail& detail, const JsonSink* sink, const std::string& moreFields) {
    const std::uint8_t* name = disk.nameField.data();
    const auto nameLength = static_cast<std::size_t>(
        std::find(disk.nameField.begin(), disk.nameField.end(), 0) - disk.nameField.begin());
    const char* media = mediaName(disk.media);
    text += "\ndisk " + std::to_string(disk.index) + " at offset " + std::to_string(disk.offset) +
            "\n  size field     " + std::to_string(disk.sizeField) + " (" +
            std::to_string(disk.bytesPresent) + " bytes present)\n  name           \"" +
            escapeBytes(name, nameLength) + "\"";
    if (detail.decoded) {
        text += decodedBeside(name, nameLength);
    }
    text += "\n  write-protect  0x";
    appendHexByte(text, disk.writeProtect);
    text += disk.writeProtect != 0 ? " (protected)\n  media          0x" : "\n  media          0x";
    appendHexByte(text, disk.media);
    text += " (";
    text += media != nullptr ? media : "unknown";
    text += ")\n";
    if (disk.media == 0x30 || disk.media == 0x40) {
        text += disk.layout == Layout::OnePerSlot
                    ? "  layout         one track a slot (slot = C)\n"
                    : "  layout         two-sided numbering (slot = 2C + H)\n";
    }
    text += "  tracks         " + std::to_string(disk.tracks.size()) + " present, " +
            counted(disk.sectorCount, "sector", "sectors") + "\n  geometry       " +
            geometryText(disk) + "\n";
    renderVerdict(text, disk.tolvcut, detail);
    text += moreFields;
    if (detail.tracks || detail.sectors) {
        renderTracks(text, problems, disk, detail, sink);
    }
}

// "disk 0's, disk 2's (short)": the disks of the copies, each with the
// state of its copy where that was not complete.
std::string copiesText(const std::vector<ReplacedCopy>& copies) {
    std::string text;
    for (const ReplacedCopy& copy : copies) {
        text += concat(text.empty() ? "" : ", ", "disk ", copy.disk.index, "'s");
        if (copy.state != FileState::Complete) {
            text += concat(" (", fileStateName(copy.state), ")");
        }
    }
    return text;
}

// The word stands once, before the first index: "disk 1, 2, 4".
std::string disksText(const std::vector<SourceDisk>& disks) {
    std::string text;
    for (const SourceDisk& disk : disks) {
        text += concat(text.empty() ? "disk " : ", ", disk.index);
    }
    return text;
}

void renderFolder(std::string& text, const FolderState& folder) {
    std::size_t counts[FileStateCount] = {};
    for (const FolderFile& file : folder.files) {
        ++counts[static_cast<std::size_t>(file.state)];
    }
    const std::size_t complete = counts[static_cast<std::size_t>(FileState::Complete)];
    text += "\nfiles the folder holds after the run: ";
    if (folder.files.empty()) {
        text += "none\n";
    } else if (complete == folder.files.size()) {
        text += concat(folder.files.size(), ", all complete\n");
    } else {
        text += concat(folder.files.size(), ": ", complete, " complete");
        for (const FileState state : {FileState::Short, FileState::Damaged}) {
            const std::size_t count = counts[static_cast<std::size_t>(state)];
            if (count != 0) {
                text += concat(", ", count, " ", fileStateName(state));
            }
        }
        text += "\n";
    }
    if (folder.stoppedAt) {
        text += concat("  from the disks before disk ", *folder.stoppedAt,
                       " only: a read of the file fails in disk ", *folder.stoppedAt,
                       ", and tolvcut's run stops where it meets the failure\n");
    }
    for (const FolderFile& file : folder.files) {
        text += "  ";
        appendFileBytes(text, file.name, file.bytes, file.expected);
        text += "  ";
        appendLeft(text, fileStateName(file.state), 8);
        text += concat("  from disk ", file.disk.index, " (",
                       diskDescription(file.disk.title, file.disk.letter), ")");
        if (!file.replaced.empty()) {
            text += "; replaces " + copiesText(file.replaced);
        }
        if (!file.notOn.empty()) {
            text += "; not on " + disksText(file.notOn);
        }
        if (!file.damage.empty()) {
            text += "; " + damageSummary(file.damage);
        }
        if (!file.marks.empty()) {
            text += "; " + markSummary(file.marks);
        }
        text += "\n";
    }
}

// From the widest place to the narrowest, as "disk 0, slot 3, record 5". The tests ask whether a
// value is present, not whether it is nonzero, so disk 0 is named as well. A problem with no place
// at all belongs to the "file".
std::string placeText(const Problem& problem) {
    std::string place;
    const auto add = [&](const char* what, std::int64_t value) {
        place += concat(place.empty() ? "" : ", ", what, " ", value);
    };
    if (problem.disk) add("disk", *problem.disk);
    if (problem.slot) add("slot", *problem.slot);
    if (problem.record) add("record", *problem.record);
    if (problem.offset) add("offset", *problem.offset);
    return place.empty() ? "file" : place;
}

// "1, 3, 5-9": slots in order, runs of neighbours as ranges, at most
// MaxRuns runs.
std::string slotList(std::vector<std::int32_t> slots) {
    constexpr std::size_t MaxRuns = 8;
    // Runs are found by comparing neighbours, so the slots must be sorted, and a repeated slot
    // would break a run in two. The vector is taken by value, which leaves the caller's order
    // alone.
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    std::string text;
    std::size_t runs = 0;
    // Each pass handles one run and sets `i` past its end; the loop header counts the runs. Slots
    // 5, 1, 3, 6, 5, 7 become 1, 3, 5, 6, 7 and give "1, 3, 5-7".
    for (std::size_t i = 0; i < slots.size(); ++runs) {
        std::size_t last = i;
        while (last + 1 < slots.size() && slots[last + 1] == slots[last] + 1) {
            ++last;
        }
        // Tested once a further run is known to exist, so a list of exactly eight runs ends
        // without the dots.
        if (runs == MaxRuns) {
            return text + ", ...";
        }
        text += concat(runs == 0 ? "" : ", ", slots[i]);
        if (last > i) {
            text += concat("-", slots[last]);
        }
        i = last + 1;
    }
    return text;
}

void renderProblem(std::string& text, const Problem& problem) {
    const ProblemKind& kind = problemKind(problem.code);
    // The first two columns are as wide as in renderGroup, so that single and grouped problems
    // line up.
    appendf(text, "  %-7s  %-25s  %s: %s\n", severityName(kind.severity), kind.name,
            placeText(problem).c_str(), problem.message.c_str());
}

// The problems of one code on one disk on one line: how many, in which
// slots, and the first one's message.
void renderGroup(std::string& text, const std::vector<const Problem*>& group) {
    // The group must not be empty. One of several problems must also have a disk, which is
    // dereferenced below; renderProblems sees to that by giving each problem without a disk a
    // group of its own.
    const Problem& first = *group.front();
    if (group.size() == 1) {
        renderProblem(text, first);
        return;
    }
    const ProblemKind& kind = problemKind(first.code);
    std::vector<std::int32_t> slots;
    for (const Problem* problem : group) {
        // A problem without a slot still counts in the number of times, but not in the list of
        // slots.
        if (problem->slot) {
            slots.push_back(*problem->slot);
        }
    }
    // Problems of one code in one track, or in several.
    const bool oneSlot = std::all_of(slots.begin(), slots.end(),
                                     [&](std::int32_t slot) { return slot == slots.front(); });
    const char* inSlots = slots.empty() ? "" : oneSlot ? ", slot " : ", slots ";
    appendf(text, "  %-7s  %-25s  disk %d: %zu times%s%s; the first: %s\n",
            severityName(kind.severity), kind.name, *first.disk, group.size(), inSlots,
            slotList(slots).c_str(), first.message.c_str());
}

void renderProblems(std::string& text, const std::vector<Problem>& problems,
                    const TextDetail& detail, const JsonSink* sink) {
    if (problems.empty()) {
        text += "\nproblems: none\n";
        return;
    }
    appendf(text, "\nproblems: %zu error%s, %zu warning%s, %zu info\n",
            countProblems(problems, Severity::Error),
            countProblems(problems, Severity::Error) == 1 ? "" : "s",
            countProblems(problems, Severity::Warning),
            countProblems(problems, Severity::Warning) == 1 ? "" : "s",
            countProblems(problems, Severity::Info));
    if (detail.sectors || detail.all) {
        for (const Problem& problem : problems) {
            renderProblem(text, problem);
            passOnPiece(text, sink);
        }
        return;
    }
    // Grouped in the order their first problems were found.
    std::vector<std::vector<const Problem*>> groups;
    std::map<std::pair<std::int32_t, ProblemCode>, std::size_t> groupOf;
    for (const Problem& problem : problems) {
        if (!problem.disk) {
            groups.push_back({&problem});  // the file's own, each on its line
            continue;
        }
        const auto [at, added] =
            groupOf.emplace(std::make_pair(*problem.disk, problem.code), groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[at->second].push_back(&problem);
    }
    for (const std::vector<const Problem*>& group : groups) {
        renderGroup(text, group);
        passOnPiece(text, sink);
    }
}

}  // namespace

std::string renderTextStart(const ImageSummary& summary) {
    std::string text;
    if (!summary.looksLikeD88) {
        appendf(text, "%s: this does not look like a D88 image\n",
                pathForText(summary.file).c_str());
    }
    appendf(text, "%s: %s, %zu disk%s\n", pathForText(summary.file).c_str(),
            counted(summary.size, "byte", "bytes").c_str(), summary.diskCount,
            summary.diskCount == 1 ? "" : "s");
    return text;
}

void writeTextDisk(const DiskReport& disk, ProblemRange problems, const TextDetail& detail,
                   const JsonSink& sink, const std::string& moreFields) {
    std::string text;
    renderDisk(text, problems, disk, detail, &sink, moreFields);
    sink(text.data(), text.size());
}

std::string renderTextFolder(const FolderState& folder) {
    std::string text;
    renderFolder(text, folder);
    return text;
}

void writeTextProblems(const std::vector<Problem>& problems, const TextDetail& detail,
                       const JsonSink& sink) {
    std::string text;
    renderProblems(text, problems, detail, &sink);
    sink(text.data(), text.size());
}

std::string renderText(const ImageReport& report, const TextDetail& detail) {
    std::string text = renderTextStart(summaryOf(report));
    const ProblemRange all{report.problems.data(), report.problems.data() + report.problems.size()};
    for (const DiskReport& disk : report.disks) {
        renderDisk(text, all, disk, detail, nullptr, {});
    }
    if (report.folder) {
        renderFolder(text, *report.folder);
    }
    renderProblems(text, report.problems, detail, nullptr);
    return text;
}

}  // namespace d88info
