/*
 * Finds one record of an inspected image, by its place or by its address, and renders it as header
 * fields with a hex dump or as its bare data. The parsers turn text into a name struct; the
 * overloads that take an ImageReport pick the disk and set up a window over the bytes, then hand
 * on to the overloads that take a DiskReport, and those end in describeRecord. Both ways count
 * records in listedRecords, so an index shown by an address lookup can be given back as a place.
 * On failure `error` holds the reason and `text` is left as it was.
 */
#include "d88info/recorddump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "inspection/asciitext.h"
#include "inspection/fieldnames.h"
#include "inspection/listedrecords.h"
#include "inspection/memorybytes.h"

namespace d88info {

namespace {

constexpr std::size_t BytesPerLine = 16;

// Reads the run of digits at `at` and leaves `at` on the first character after it. Signs and
// spaces are not digits, so a parsed number is never negative. On overflow `number` is left unset.
bool parseNumber(const std::string& text, std::size_t& at, std::int32_t& number) {
    const std::size_t start = at;
    std::int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        // Tested after each digit, so `value` is at most 2147483647 before the next multiplication
        // and cannot overflow 64 bits. "2147483648" fails at its tenth digit.
        if (value > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        ++at;
    }
    number = static_cast<std::int32_t>(value);
    // With no digit at all, as between the colons of "1::2", `number` becomes 0 but the parse
    // still fails.
    return at > start;
}

// Appends one line for `count` bytes, at most BytesPerLine.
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
            // Fills the place of a missing byte's two digits and space, so that the text column of
            // a short last line stays in step with the lines above.
            text += "   ";
        }
    }
    text += " |";
    for (std::size_t i = 0; i < count; ++i) {
        text += bytes[i] >= 0x20 && bytes[i] <= 0x7E ? static_cast<char>(bytes[i]) : '.';
    }
    text += "|\n";
}

// Decimal numbers parted by colons, as many as `numbers` holds, and
// nothing else.
template <std::size_t Count>
bool parseNumbers(const std::string& text, std::int32_t* const (&numbers)[Count]) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        // A colon is wanted before each number but the first, and the size test keeps the read
        // inside the text. "1:2" read as three numbers fails here, with `at` already at the end.
        if ((i > 0 && (at >= text.size() || text[at++] != ':')) ||
            !parseNumber(text, at, *numbers[i])) {
            return false;
        }
    }
    // Refuses anything left over: in "0:1:2:" the third number ends at position 5 of 6.
    return at == text.size();
}

// The record's header fields, then its data as far as the file holds it
// (with `raw` the data alone), under the line that names it as `what`.
void describeRecord(const std::string& what, const d88::SectorRecordInfo& record,
                    ImageWindow& window, bool raw, std::string& text) {
    // A data size is 16 bits: the window holds it whole.
    const std::int64_t start = std::int64_t{record.offset} + d88::SectorHeaderSize;
    // The view can be shorter than asked where the file ends early, so `length`, not the header's
    // size, governs what follows.
    const ByteSpan data = window.view(start, static_cast<std::size_t>(record.dataSize));
    const std::size_t length = data.size;
    if (raw) {
        // The length is passed along because the data may contain zero bytes. An empty view gets
        // its own case, so its pointer is never used.
        text = length > 0 ? std::string(reinterpret_cast<const char*>(data.bytes), length)
                          : std::string();
        return;
    }
    const char* status = statusName(record.status);
    text = concat(what, ": header at file offset ", record.offset, ", data at ", start, "\n");
    text += concat("  C ", record.c, "  H ", record.h, "  R ", record.r, "  N ", record.n,
                   "  count ", record.sectorCount, "\n");
    text += concat("  density ", hexByte(record.density), " (", densityName(record.density),
                   ")  deleted ", hexByte(record.deletedMark), "  status ", hexByte(record.status),
                   " (", status != nullptr ? status : "unknown", ")\n");
    // A record of 256 bytes with 100 in the file reads "size 256, of which the file holds 100"; a
    // whole one gives the size alone.
    text += concat("  size ", record.dataSize,
                   length < static_cast<std::size_t>(record.dataSize)
                       ? concat(", of which the file holds ", length)
                       : std::string(),
                   "\n");
    text += hexdumpText(data.bytes, length);
}

// Compares the slot each track carries, not its position in the list. The pointer leads into
// `disk.tracks` and is good only as long as that is unchanged; it is null when no track has the
// slot.
const TrackReport* findTrack(const DiskReport& disk, std::int32_t slot) {
    const auto track = std::find_if(disk.tracks.begin(), disk.tracks.end(),
                                    [&](const TrackReport& t) { return t.slot == slot; });
    return track != disk.tracks.end() ? &*track : nullptr;
}

// The slot that holds C and H on `disk`: 2C + H for heads 0 and 1, or C
// where a one-sided disk has one track a slot. None, and why in `error`,
// where the layout has no slot for them.
std::optional<std::int32_t> slotOf(const DiskReport& disk, const RecordAddressName& address,
                                   std::string& error) {
    const bool onePerSlot = disk.layout == Layout::OnePerSlot;
    // Without this test, C 5 H 2 would give slot 12, which belongs to C 6 H 0. With one track a
    // slot H plays no part in the slot, so any H passes here and is left to the search to match.
    if (!onePerSlot && address.h > 1) {
        error = concat("disk ", address.disk, " has no slot for H ", address.h,
                       ": its tracks lie at slot 2C + H, heads 0 and 1");
        return std::nullopt;
    }
    const std::int32_t slot = onePerSlot ? address.c : 2 * address.c + address.h;
    // C can be as high as 255, which makes 2C + H as high as 511, so the slot has to be held to
    // the table.
    if (slot >= d88::TrackSlots) {
        error = concat("disk ", address.disk, " has no slot for C ", address.c, " H ", address.h,
                       ": slot ", onePerSlot ? "C" : "2C + H", " would be ", slot,
                       ", past the track table's ", d88::TrackSlots);
        return std::nullopt;
    }
    return slot;
}

}  // namespace

std::optional<RecordPlaceName> parseRecordPlace(const std::string& text) {
    RecordPlaceName place{};
    if (!parseNumbers(text, {&place.disk, &place.slot, &place.record})) {
        return std::nullopt;
    }
    return place;
}

std::optional<RecordAddressName> parseRecordAddress(const std::string& text) {
    constexpr std::int32_t LargestField = 0xFF;  // C, H, R and N are a byte each
    RecordAddressName address{};
    // The largest field is looked at only once all five have parsed. The disk number is left out
    // of it and is bounded only by what parseNumber takes.
    if (!parseNumbers(text, {&address.disk, &address.c, &address.h, &address.r, &address.n}) ||
        std::max({address.c, address.h, address.r, address.n}) > LargestField) {
        return std::nullopt;
    }
    return address;
}

std::string hexdumpText(const std::uint8_t* bytes, std::size_t size) {
    std::string text;
    if (size == 0) {
        return text;
    }
    bool squeezed = false;
    for (std::size_t offset = 0; offset < size; offset += BytesPerLine) {
        const std::size_t count = std::min(BytesPerLine, size - offset);
        // Only a full line can count as a repeat, so a short last line is always printed. The
        // offset test comes first because the first line has none before it to compare with. Fifty
        // equal bytes give the line at 0, one "*" for those at 16 and 32, the two bytes at
        // 00000030, and the end 00000032.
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
        // A printed line ends the run, so the next run of repeats gets a "*" of its own.
        squeezed = false;
        appendHexLine(text, offset, bytes + offset, count);
    }
    char end[32];
    // When the dump closes with "*", this length is what tells how far the repeats go: 48 equal
    // bytes end in 00000030.
    std::snprintf(end, sizeof end, "%08x\n", static_cast<unsigned>(size));
    return text + end;
}

bool dumpRecord(const ImageReport& report, const std::uint8_t* bytes, std::size_t size,
                const RecordPlaceName& place, bool raw, std::string& text, std::string& error) {
    // Looks for the disk by the index it carries, which need not be its position in
    // `report.disks`.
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
    const TrackReport* track = findTrack(disk, place.slot);
    if (track == nullptr) {
        error = concat("disk ", place.disk, " has no track in slot ", place.slot);
        return false;
    }
    const ListedRecords records = listedRecords(disk, *track);
    // The cast turns a negative index into a huge one, so it is refused here too, before the list
    // is indexed.
    if (static_cast<std::size_t>(place.record) >= records.size()) {
        error =
            concat("slot ", place.slot, " of disk ", place.disk, " holds ",
                   counted(records.size(), "record", "records"), ", so no record ", place.record);
        return false;
    }
    describeRecord(concat("disk ", place.disk, " slot ", place.slot, " record ", place.record),
                   records[static_cast<std::size_t>(place.record)], window, raw, text);
    return true;
}

bool dumpRecordByAddress(const ImageReport& report, const std::uint8_t* bytes, std::size_t size,
                         const RecordAddressName& address, bool raw, std::string& text,
                         std::string& error) {
    const auto disk = std::find_if(report.disks.begin(), report.disks.end(),
                                   [&](const DiskReport& d) { return d.index == address.disk; });
    if (disk == report.disks.end()) {
        error = concat("no disk ", address.disk, " (the file holds ", report.diskCount, ")");
        return false;
    }
    MemoryBytes memory(bytes, size);
    ImageWindow window(memory);
    window.beginDisk(disk->offset, disk->offset + disk->sizeField);
    // Reads through the same window that later supplies the record's data, and being declared
    // after it, is destroyed before it.
    d88::D88Image reader;
    reader.openSource(window);
    return dumpRecordByAddress(*disk, window, reader, address, raw, text, error);
}

// The search decides which record is meant; the track's list then only supplies its index, or
// helps explain a failure. `reader` and `window` must read the same image, since the offset found
// through one is looked up in the other.
bool dumpRecordByAddress(const DiskReport& disk, ImageWindow& window, d88::D88Image& reader,
                         const RecordAddressName& address, bool raw, std::string& text,
                         std::string& error) {
    // On failure slotOf has already put the reason in `error`.
    const std::optional<std::int32_t> slot = slotOf(disk, address, error);
    if (!slot) {
        return false;
    }
    const std::string named =
        concat("C ", address.c, " H ", address.h, " R ", address.r, " N ", address.n);
    // The disks of the chain lie within the reader's reach.
    const std::int32_t found =
        disk.offset <= d88::MaxImagePosition &&
                reader.selectDiskAt(static_cast<std::int32_t>(disk.offset))
            ? reader.findSector(*slot, address.c, address.h, address.r, address.n)
            : -1;
    // Looked up before the result is tested because both outcomes use it. It can be null even when
    // the search succeeded.
    const TrackReport* track = findTrack(disk, *slot);
    if (found < 0) {
        if (track == nullptr) {
            error = concat("disk ", address.disk, " has no track in slot ", *slot, ", where ",
                           named, " would be");
            return false;
        }
        error = concat("tolvcut's search of slot ", *slot, " of disk ", address.disk,
                       " finds no record ", named);
        const ListedRecords records = listedRecords(disk, *track);
        // A record the track lists with that address lies where the
        // search does not reach.
        const auto listed =
            std::find_if(records.begin(), records.end(), [&](const d88::SectorRecordInfo& r) {
                return r.c == address.c && r.h == address.h && r.r == address.r && r.n == address.n;
            });
        if (listed != records.end()) {
            error += concat(": record ", listed - records.begin(),
                            " of the track has it, past where the search stops");
        }
        return false;
    }
    if (track != nullptr) {
        const ListedRecords records = listedRecords(disk, *track);
        // Matched by header offset rather than by address: should two records of the track share
        // an address, only the offset tells which one the search chose.
        const auto listed =
            std::find_if(records.begin(), records.end(),
                         [&](const d88::SectorRecordInfo& r) { return r.offset == found; });
        if (listed != records.end()) {
            describeRecord(concat("disk ", address.disk, " slot ", *slot, " record ",
                                  listed - records.begin()),
                           *listed, window, raw, text);
            return true;
        }
    }
    // Beyond the records the track lists, or in a slot d88info lists none
    // of (one of the last four of a 160-entry table, an offset inside the
    // header): the record as the search read it.
    const ByteSpan header = window.view(found, d88::SectorHeaderSize);
    // decodeSectorRecordInfo gets only a pointer and no length, so a header cut short must be
    // turned away first.
    if (header.size < static_cast<std::size_t>(d88::SectorHeaderSize)) {
        error = concat("the header of ", named, " at file offset ", found, " cannot be read");
        return false;
    }
    // `found` goes in as the record's offset, from which describeRecord works out where the data
    // starts.
    describeRecord(concat("disk ", address.disk, " slot ", *slot, ", ", named,
                          ", a record tolvcut's search finds and d88info does not list"),
                   d88::decodeSectorRecordInfo(header.bytes, found), window, raw, text);
    return true;
}

}  // namespace d88info
