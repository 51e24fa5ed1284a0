#include "d88info/textreport.h"

#include <algorithm>
#include <bitset>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "d88info/asciitext.h"
#include "d88info/fieldnames.h"
#include "d88info/filedamage.h"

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
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof line) {
        text.append(line, static_cast<std::size_t>(length));
    } else if (length > 0) {
        // A long line (a message, a name list): formatted again in place.
        const std::size_t start = text.size();
        text.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[start], static_cast<std::size_t>(length) + 1, format, again);
        text.resize(start + static_cast<std::size_t>(length));
    }
    va_end(again);
}

// "5" for one value, "0-3" for a range of them.
std::string rangeText(const TrackReport& track, const ValueRange& range) {
    if (track.recordCount == 0) {
        return "-";
    }
    return range.low == range.high ? std::to_string(range.low) : concat(range.low, "-", range.high);
}

std::string dataSizes(const TrackReport& track) {
    std::string text;
    for (std::ptrdiff_t i = 0; i < track.dataSizeCount; ++i) {
        text += concat(text.empty() ? "" : ",", track.dataSizes[static_cast<std::size_t>(i)]);
    }
    if (track.moreDataSizes) {
        text += ",...";
    }
    return text.empty() ? "-" : text;
}

using CodeSet = std::bitset<ProblemKindCount>;

// The codes of the problems found in each track of `disk`.
std::map<std::int32_t, CodeSet> trackFlags(const ImageReport& report, std::int32_t disk) {
    std::map<std::int32_t, CodeSet> flags;
    for (const Problem& problem : report.problems) {
        if (problem.disk == disk && problem.slot.has_value()) {
            flags[*problem.slot].set(static_cast<std::size_t>(problem.code));
        }
    }
    return flags;
}

std::string flagText(const CodeSet& codes) {
    std::string text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes.test(i)) {
            text += concat(text.empty() ? "" : ",", ProblemKinds[i].name);
        }
    }
    return text.empty() ? "-" : text;
}

void renderSectors(std::string& text, const TrackReport& track) {
    text +=
        "        record    C    H    R    N  count  density  deleted  status              size"
        "     offset\n";
    for (std::size_t i = 0; i < track.records.size(); ++i) {
        const d88::SectorRecordInfo& r = track.records[i];
        const char* status = statusName(r.status);
        appendf(
            text,
            "        %6zu  %3d  %3d  %3d  %3d  %5d  0x%02X     0x%02X     0x%02X %-15s %5d  %9d\n",
            i, r.c, r.h, r.r, r.n, r.sectorCount, r.density, r.deletedMark, r.status,
            status != nullptr ? status : "unknown", r.dataSize, r.offset);
    }
}

void renderTracks(std::string& text, const ImageReport& report, const DiskReport& disk,
                  const TextDetail& detail) {
    if (disk.tracks.empty()) {
        return;
    }
    const std::map<std::int32_t, CodeSet> flags = trackFlags(report, disk.index);
    text += "    slot      offset  sectors  C/H      R        sizes      flags\n";
    for (const TrackReport& track : disk.tracks) {
        const auto found = flags.find(track.slot);
        const std::string ch = rangeText(track, track.c) + "/" + rangeText(track, track.h);
        appendf(text, "    %4d  %10u  %7d  %-7s  %-7s  %-9s  %s\n", track.slot, track.offset,
                track.recordCount, ch.c_str(), rangeText(track, track.r).c_str(),
                dataSizes(track).c_str(),
                found != flags.end() ? flagText(found->second).c_str() : "-");
        if (detail.sectors && !track.records.empty()) {
            renderSectors(text, track);
        }
    }
}

void renderVerdict(std::string& text, const Verdict& verdict) {
    switch (verdict.kind) {
        case VerdictKind::Recognised: {
            const std::string disk =
                diskDescription(verdict.title, static_cast<char>(*verdict.letter));
            if (verdict.files.empty()) {
                appendf(text, "  tolvcut        %s: announced, nothing to cut\n", disk.c_str());
                return;
            }
            appendf(text, "  tolvcut        %s: cuts %zu files\n", disk.c_str(),
                    verdict.files.size());
            for (const PlannedFile& file : verdict.files) {
                appendf(text, "                   %-8s %5d of %5d bytes%s", file.name.c_str(),
                        file.bytes, file.expected,
                        file.bytes == 0              ? ", not cut"
                        : file.bytes < file.expected ? ", short"
                                                     : "");
                if (!file.damage.empty()) {
                    text += "  " + damageSummary(file.damage);
                }
                text += "\n";
            }
            return;
        }
        case VerdictKind::NotRead:
            appendf(text, "  tolvcut        not read: %s\n", verdict.reason.c_str());
            return;
        default:
            appendf(text, "  tolvcut        not recognised: %s\n", verdict.reason.c_str());
            return;
    }
}

void renderDisk(std::string& text, const ImageReport& report, const DiskReport& disk,
                const TextDetail& detail) {
    const std::uint8_t* name = disk.nameField.data();
    const auto nameLength = static_cast<std::size_t>(
        std::find(disk.nameField.begin(), disk.nameField.end(), 0) - disk.nameField.begin());
    const char* media = mediaName(disk.media);
    appendf(text, "\ndisk %d at offset %s\n", disk.index, std::to_string(disk.offset).c_str());
    appendf(text, "  size field     %u (%s bytes present)\n", disk.sizeField,
            std::to_string(disk.bytesPresent).c_str());
    appendf(text, "  name           \"%s\"\n", escapeBytes(name, nameLength).c_str());
    appendf(text, "  write-protect  0x%02X%s\n", disk.writeProtect,
            disk.writeProtect != 0 ? " (protected)" : "");
    appendf(text, "  media          0x%02X (%s)\n", disk.media,
            media != nullptr ? media : "unknown");
    appendf(text, "  tracks         %zu present, %s sectors\n", disk.tracks.size(),
            std::to_string(disk.sectorCount).c_str());
    renderVerdict(text, disk.tolvcut);
    if (detail.tracks || detail.sectors) {
        renderTracks(text, report, disk, detail);
    }
}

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

void renderProblems(std::string& text, const ImageReport& report) {
    if (report.problems.empty()) {
        text += "\nproblems: none\n";
        return;
    }
    appendf(text, "\nproblems: %zu error%s, %zu warning%s, %zu info\n",
            countProblems(report, Severity::Error),
            countProblems(report, Severity::Error) == 1 ? "" : "s",
            countProblems(report, Severity::Warning),
            countProblems(report, Severity::Warning) == 1 ? "" : "s",
            countProblems(report, Severity::Info));
    for (const Problem& problem : report.problems) {
        const ProblemKind& kind = problemKind(problem.code);
        appendf(text, "  %-7s  %-25s  %s: %s\n", severityName(kind.severity), kind.name,
                placeText(problem).c_str(), problem.message.c_str());
    }
}

}  // namespace

std::string diskDescription(int title, char letter) {
    return concat("title ", title, ", ", letter == 'U' ? "user disk" : "game disk ") +
           (letter == 'U' ? "" : std::string(1, letter));
}

std::string renderText(const ImageReport& report, const TextDetail& detail) {
    std::string text;
    appendf(text, "%s: %s bytes, %zu disk%s\n", escapeBytes(report.file).c_str(),
            std::to_string(report.size).c_str(), report.diskCount,
            report.diskCount == 1 ? "" : "s");
    for (const DiskReport& disk : report.disks) {
        renderDisk(text, report, disk, detail);
    }
    renderProblems(text, report);
    return text;
}

}  // namespace d88info
