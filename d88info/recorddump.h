#pragma once
// One record of an image shown whole: its header's fields and its data as
// `hexdump -C` shows bytes, or the data alone, for a program to take.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "d88info/imagewindow.h"
#include "d88info/report.h"

namespace d88info {

// A record by its disk, its track slot and its index within the track.
struct RecordPlaceName {
    std::int32_t disk;
    std::int32_t slot;
    std::int32_t record;
};

// "DISK:SLOT:RECORD", three decimal numbers; nothing for anything else.
std::optional<RecordPlaceName> parseRecordPlace(const std::string& text);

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

}  // namespace d88info
