/*
 * Builds the bytes of a D88 disk image from a DiskLayout and saves or changes such bytes.
 * writeDisk starts with a zeroed header, appends the tracks through writeRecord and fills in the
 * offsets and the size as they become known. Offsets count from the disk's own start, so whole
 * disks can be joined with append, and diskSizeField and trackTableField then find the fields of a
 * disk that starts further in.
 */
#include "tools/d88writer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "image/d88layout.h"

using namespace d88;

bool saveBytes(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // An empty vector's data() may be null, which fwrite must not be given.
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a failed write. It also flushes, so it can
    // fail when fwrite did not.
    return std::fclose(file) == 0 && written;
}

void putLE16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    // Low byte first: 0x1234 is stored as 34 12. at throws when the offset lies outside the bytes.
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void putLE32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    putLE16(bytes, offset, static_cast<std::uint16_t>(value));
    putLE16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

void append(Bytes& bytes, const Bytes& more) {
    // The two must be different vectors, as insert may not take a range from the vector it grows.
    bytes.insert(bytes.end(), more.begin(), more.end());
}

std::size_t diskSizeField(std::size_t diskStart) {
    return diskStart + DiskSizeOffset;
}

std::size_t trackTableField(std::size_t diskStart, int slot) {
    return diskStart + TrackTableOffset + TrackTableEntrySize * static_cast<std::size_t>(slot);
}

Bytes writeRecord(const SectorRecord& record, std::size_t recordsInTrack) {
    Bytes bytes;
    bytes.reserve(SectorHeaderSize + record.data.size());
    bytes.resize(SectorHeaderSize, 0);
    bytes[0] = record.c;
    bytes[1] = record.h;
    bytes[2] = record.r;
    bytes[3] = record.n;
    bytes[DensityOffset] = record.density;
    bytes[DeletedMarkOffset] = record.deletedMark;
    bytes[StatusOffset] = record.status;
    // A negative count or size means the real one. Other values are written as given, so a header
    // can disagree with its data, which is still appended in full.
    const int count =
        record.sectorCount >= 0 ? record.sectorCount : static_cast<int>(recordsInTrack);
    const int size = record.dataSize >= 0 ? record.dataSize : static_cast<int>(record.data.size());
    putLE16(bytes, SectorCountOffset, static_cast<std::uint16_t>(count));
    putLE16(bytes, DataSizeOffset, static_cast<std::uint16_t>(size));
    append(bytes, record.data);
    return bytes;
}

Bytes writeDisk(const DiskLayout& disk) {
    Bytes bytes(DiskHeaderSize, 0);
    // A longer name is cut, and a shorter one is followed by the header's zeros.
    std::copy_n(disk.name.begin(), std::min<std::size_t>(disk.name.size(), DiskNameSize),
                bytes.begin());
    bytes[MediaTypeOffset] = disk.mediaType;
    bytes[WriteProtectOffset] = disk.writeProtect;
    for (const auto& [slot, records] : disk.tracks) {
        if (slot < 0 || slot >= TrackSlots) {
            throw std::invalid_argument("track slot out of range");
        }
        // The present end is where the track will begin, so this comes before its records are
        // appended. Slots not in the layout keep offset 0.
        putLE32(bytes, trackTableField(0, slot), static_cast<std::uint32_t>(bytes.size()));
        for (const SectorRecord& record : records) {
            append(bytes, writeRecord(record, records.size()));
        }
    }
    putLE32(bytes, DiskSizeOffset, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}
