#include "d88info/recorddump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "d88info/asciitext.h"
#include "d88info/fieldnames.h"
#include "d88info/memorybytes.h"

namespace d88info {

namespace {

constexpr std::size_t BytesPerLine = 16;

bool parseNumber(const std::string& text, std::size_t& at, std::int32_t& number) {
    const std::size_t start = at;
    std::int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        ++at;
    }
    number = static_cast<std::int32_t>(value);
    return at > start;
}

void appendHexLine(std::string& text, std::size_t offset, const std::uint8_t* bytes,
                   std::size_t count) {
    // A record's data is at most 65,535 bytes: its offsets fit the format.
    char part[32];
    std::snprintf(part, sizeof part, "%08x  ", static_cast<unsigned>(offset));
    text += part;
    for (std::size_t i = 0; i < BytesPerLine; ++i) {
        if (i == BytesPerLine / 2) {
            text += ' ';
        }
        if (i < count) {
            std::snprintf(part, sizeof part, "%02x ", bytes[i]);
            text += part;
        } else {
            text += "   ";
        }
    }
    text += " |";
    for (std::size_t i = 0; i < count; ++i) {
        text += bytes[i] >= 0x20 && bytes[i] <= 0x7E ? static_cast<char>(bytes[i]) : '.';
    }
    text += "|\n";
}

}  // namespace

std::optional<RecordPlaceName> parseRecordPlace(const std::string& text) {
    RecordPlaceName place{};
    std::size_t at = 0;
    if (!parseNumber(text, at, place.disk) || at >= text.size() || text[at++] != ':' ||
        !parseNumber(text, at, place.slot) || at >= text.size() || text[at++] != ':' ||
        !parseNumber(text, at, place.record) || at != text.size()) {
        return std::nullopt;
    }
    return place;
}

std::string hexdumpText(const std::uint8_t* bytes, std::size_t size) {
    std::string text;
    if (size == 0) {
        return text;
    }
    bool squeezed = false;
    for (std::size_t offset = 0; offset < size; offset += BytesPerLine) {
        const std::size_t count = std::min(BytesPerLine, size - offset);
        const bool repeats =
            offset > 0 && count == BytesPerLine &&
            std::equal(bytes + offset, bytes + offset + count, bytes + offset - BytesPerLine);
        if (repeats) {
            if (!squeezed) {
                text += "*\n";
                squeezed = true;
            }
            continue;
        }
        squeezed = false;
        appendHexLine(text, offset, bytes + offset, count);
    }
    char end[32];
    std::snprintf(end, sizeof end, "%08x\n", static_cast<unsigned>(size));
    return text + end;
}

bool dumpRecord(const ImageReport& report, const std::uint8_t* bytes, std::size_t size,
                const RecordPlaceName& place, bool raw, std::string& text, std::string& error) {
    const auto disk = std::find_if(report.disks.begin(), report.disks.end(),
                                   [&](const DiskReport& d) { return d.index == place.disk; });
    if (disk == report.disks.end()) {
        error = concat("no disk ", place.disk, " (the file holds ", report.diskCount, ")");
        return false;
    }
    MemoryBytes memory(bytes, size);
    ImageWindow window(memory);
    return dumpRecord(*disk, window, place, raw, text, error);
}

bool dumpRecord(const DiskReport& disk, ImageWindow& window, const RecordPlaceName& place, bool raw,
                std::string& text, std::string& error) {
    const auto track = std::find_if(disk.tracks.begin(), disk.tracks.end(),
                                    [&](const TrackReport& t) { return t.slot == place.slot; });
    if (track == disk.tracks.end()) {
        error = concat("disk ", place.disk, " has no track in slot ", place.slot);
        return false;
    }
    if (static_cast<std::size_t>(place.record) >= track->records.size()) {
        error = concat("slot ", place.slot, " of disk ", place.disk, " holds ",
                       track->records.size(), " records, so no record ", place.record);
        return false;
    }
    const d88::SectorRecordInfo& record = track->records[static_cast<std::size_t>(place.record)];
    // The data as far as the file holds it (a data size is 16 bits: the
    // window holds it whole).
    const std::int64_t start = std::int64_t{record.offset} + d88::SectorHeaderSize;
    const ByteSpan data = window.view(start, static_cast<std::size_t>(record.dataSize));
    const std::size_t length = data.size;
    if (raw) {
        text = length > 0 ? std::string(reinterpret_cast<const char*>(data.bytes), length)
                          : std::string();
        return true;
    }
    const char* status = statusName(record.status);
    text = concat("disk ", place.disk, " slot ", place.slot, " record ", place.record,
                  ": header at file offset ", record.offset, ", data at ", start, "\n");
    text += concat("  C ", record.c, "  H ", record.h, "  R ", record.r, "  N ", record.n,
                   "  count ", record.sectorCount, "\n");
    text += concat("  density ", hexByte(record.density), " (", densityName(record.density),
                   ")  deleted ", hexByte(record.deletedMark), "  status ", hexByte(record.status),
                   " (", status != nullptr ? status : "unknown", ")\n");
    text += concat("  size ", record.dataSize,
                   length < static_cast<std::size_t>(record.dataSize)
                       ? concat(", of which the file holds ", length)
                       : std::string(),
                   "\n");
    text += hexdumpText(data.bytes, length);
    return true;
}

}  // namespace d88info
