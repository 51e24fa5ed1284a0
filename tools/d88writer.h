#pragma once
// Writes D88 images from a plain description, for the sample image and the
// tests. By default everything is consistent: each record repeats the number
// of records in its track, the data size is the data's length, the disk size
// is the disk's length. Each default can be overridden to build the faults
// that real images show.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct SectorRecord {
    std::uint8_t c = 0;
    std::uint8_t h = 0;
    std::uint8_t r = 1;
    std::uint8_t n = 1;
    std::uint8_t density = 0;
    std::uint8_t deletedMark = 0;
    std::uint8_t status = 0;
    Bytes data;
    int sectorCount = -1;  // -1: the number of records in the track
    int dataSize = -1;     // -1: data.size()
};

struct DiskLayout {
    std::string name;  // at most 16 bytes are stored
    std::uint8_t mediaType = 0;
    std::uint8_t writeProtect = 0;
    std::map<int, std::vector<SectorRecord>> tracks;  // slot -> records, in stored order
};

// One disk: header, then the tracks in slot order, each record after the last.
Bytes writeDisk(const DiskLayout& disk);

// One sector record, header and data, as stored in a track of
// `recordsInTrack` records (the count a record repeats unless it says other).
Bytes writeRecord(const SectorRecord& record, std::size_t recordsInTrack);

// A formatted track of slot `slot`: C = slot >> 1, H = slot & 1, R = 1 ..
// sectorCount, each sector `sectorSize` bytes of `fill(r)`'s choosing.
template <typename Fill>
std::vector<SectorRecord> formattedTrack(int slot, int sectorCount, int sizeCode, Fill fill) {
    std::vector<SectorRecord> records;
    for (int r = 1; r <= sectorCount; ++r) {
        SectorRecord record;
        record.c = static_cast<std::uint8_t>(slot >> 1);
        record.h = static_cast<std::uint8_t>(slot & 1);
        record.r = static_cast<std::uint8_t>(r);
        record.n = static_cast<std::uint8_t>(sizeCode);
        record.data = fill(r);
        records.push_back(record);
    }
    return records;
}

// Writes `bytes` to the file at `path`, replacing it; false on any failure.
bool saveBytes(const std::string& path, const Bytes& bytes);

void putLE16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void putLE32(Bytes& bytes, std::size_t offset, std::uint32_t value);
void append(Bytes& bytes, const Bytes& more);

// Header fields of the disk that starts at `diskStart`, for tests that patch them.
std::size_t diskSizeField(std::size_t diskStart);
std::size_t trackTableField(std::size_t diskStart, int slot);
