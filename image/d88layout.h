#pragma once
// The D88 disk image container, as the reader understands it.
//
// A file is a plain sequence of disks with no file header and no disk count:
// disk 0 starts at byte 0 and disk k + 1 starts where disk k ends, at the start
// of disk k plus the disk-size field of its header. All multi-byte fields are
// little-endian.
//
// DiskHeader, 688 bytes at the start of every disk:
//   0x000  16      disk name, text padded with zero bytes (not always terminated)
//   0x010   1      terminator of the name            (not read)
//   0x011   9      reserved                          (not read)
//   0x01A   1      write-protect flag: nonzero = protected (kept, not interpreted)
//   0x01B   1      media type                        (kept, not interpreted)
//   0x01C   4      disk size: bytes from this header to the end of the disk
//   0x020 164x4    track table: offset of each track's first sector record,
//                  counted from the start of the disk; 0 = track absent
//
// Track slot t holds cylinder t >> 1, head t & 1 on two-sided media, but the
// reader only ever selects the slot; C and H are read from the records.
//
// A track is a run of sector records stored back to back from the offset its
// slot gives. SectorHeader, 16 bytes, followed by the sector's data:
//   0x0  1   C, cylinder
//   0x1  1   H, head
//   0x2  1   R, record (sector number within the track)
//   0x3  1   N, size code: nominally 128 << N bytes of data
//   0x4  2   number of sector records in this track (each record repeats it);
//            0 marks an empty track
//   0x6  1   density                          (listed, not interpreted)
//   0x7  1   deleted-data mark                (listed, not interpreted)
//   0x8  1   status of the read when dumped   (listed; recordread.h reads it)
//   0x9  5   reserved                         (not read)
//   0xE  2   data size: bytes of data after this header, and so the distance
//            from the end of this header to the next record

#include <cstdint>

#include "image/littleendian.h"

namespace d88 {

constexpr int MaxDisks = 64;  // disks taken from one file at most
constexpr int TrackSlots = 164;

constexpr int DiskHeaderSize = 0x2B0;
constexpr int DiskNameOffset = 0x00;
constexpr int DiskNameSize = 16;
constexpr int WriteProtectOffset = 0x1A;
constexpr int MediaTypeOffset = 0x1B;
constexpr int DiskSizeOffset = 0x1C;
constexpr int TrackTableOffset = 0x20;
constexpr int TrackTableEntrySize = 4;
static_assert(TrackTableOffset + TrackSlots * TrackTableEntrySize == DiskHeaderSize,
              "the track table ends the disk header");

constexpr int SectorHeaderSize = 16;
constexpr int SectorCountOffset = 0x4;
constexpr int DensityOffset = 0x6;
constexpr int DeletedMarkOffset = 0x7;
constexpr int StatusOffset = 0x8;
constexpr int DataSizeOffset = 0xE;

// A sector of size code N nominally holds SectorSizeUnit << N bytes.
constexpr std::int32_t SectorSizeUnit = 128;

// The fields of a sector record that the reader uses.
struct SectorHeader {
    std::int32_t c;
    std::int32_t h;
    std::int32_t r;
    std::int32_t n;
    std::int32_t sectorCount;
    std::int32_t dataSize;
};

constexpr SectorHeader decodeSectorHeader(const std::uint8_t* bytes) {
    return SectorHeader{bytes[0],
                        bytes[1],
                        bytes[2],
                        bytes[3],
                        readLE16(bytes + SectorCountOffset),
                        readLE16(bytes + DataSizeOffset)};
}

// Every field of a sector record as stored, and where its header lies in the
// file: what a listing of a track reports.
struct SectorRecordInfo {
    std::int32_t c;
    std::int32_t h;
    std::int32_t r;
    std::int32_t n;
    std::int32_t sectorCount;
    std::int32_t density;
    std::int32_t deletedMark;
    std::int32_t status;
    std::int32_t dataSize;
    std::int32_t offset;  // file offset of the record header
};

constexpr SectorRecordInfo decodeSectorRecordInfo(const std::uint8_t* bytes, std::int32_t offset) {
    return SectorRecordInfo{bytes[0],
                            bytes[1],
                            bytes[2],
                            bytes[3],
                            readLE16(bytes + SectorCountOffset),
                            bytes[DensityOffset],
                            bytes[DeletedMarkOffset],
                            bytes[StatusOffset],
                            readLE16(bytes + DataSizeOffset),
                            offset};
}

}  // namespace d88
