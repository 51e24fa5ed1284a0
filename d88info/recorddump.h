#pragma once
// One record of an image shown whole: its header's fields and its data as
// `hexdump -C` shows bytes, or the data alone, for a program to take. The
// record is named by its place (its track slot and its index among the
// records listed there) or by its address, as tolvcut would read it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "image/d88image.h"
#include "inspection/imagewindow.h"
#include "inspection/report.h"

namespace d88info {

// A record by its disk, its track slot and its index within the track.
struct RecordPlaceName {
    std::int32_t disk;
    std::int32_t slot;
    std::int32_t record;
};

// "DISK:SLOT:RECORD", three decimal numbers; nothing for anything else.
std::optional<RecordPlaceName> parseRecordPlace(const std::string& text);

// A record by its disk and its address, as tolvcut reads a sector: in the
// slot the disk's layout gives C and H (2C + H, or C where a one-sided disk
// has one track a slot), the record that tolvcut's search of the slot for
// C, H, R, N finds.
struct RecordAddressName {
    std::int32_t disk;
    std::int32_t c;
    std::int32_t h;
    std::int32_t r;
    std::int32_t n;
};

// "DISK:C:H:R:N", five decimal numbers, C, H, R and N each a byte (0 to
// 255); nothing for anything else.
std::optional<RecordAddressName> parseRecordAddress(const std::string& text);

// `size` bytes (less than 2^32) as `hexdump -C` prints them: 16 a line
// with the offset and the printable ASCII, a line that repeats the one
// before as "*", and the length at the end (nothing at all for no bytes).
std::string hexdumpText(const std::uint8_t* bytes, std::size_t size);

// The record at `place` in `report` (inspected with its sectors listed)
// of the image `bytes`: its header fields and hex dump in `text`, or with
// `raw` its data bytes alone, as far as the file holds them. False, and why
// in `error`, when there is no such record.
bool dumpRecord(const ImageReport& report, const std::uint8_t* bytes, std::size_t size,
                const RecordPlaceName& place, bool raw, std::string& text, std::string& error);

// The same of `disk`, the disk of `place` inspected with its sectors listed,
// whose data `window` reads.
bool dumpRecord(const DiskReport& disk, ImageWindow& window, const RecordPlaceName& place, bool raw,
                std::string& text, std::string& error);

// The record at `address` in `report`, as the one at a place: the same text
// for a record the track lists, and for one that tolvcut's search finds
// beyond them, the record with what it is instead of its index.
bool dumpRecordByAddress(const ImageReport& report, const std::uint8_t* bytes, std::size_t size,
                         const RecordAddressName& address, bool raw, std::string& text,
                         std::string& error);

// The same of `disk`, the disk of `address` inspected with its sectors
// listed, whose data `window` reads and which `reader` searches (it makes
// the disk its current one).
bool dumpRecordByAddress(const DiskReport& disk, ImageWindow& window, d88::D88Image& reader,
                         const RecordAddressName& address, bool raw, std::string& text,
                         std::string& error);

}  // namespace d88info
