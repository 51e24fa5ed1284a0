#pragma once
// Every disk of the series carries a label in one sector, C 0, H 0, R 16,
// N 1 of track slot 0, in the last 16 of its 256 bytes:
//   240..254  title label, 15 bytes of text
//   255       disk letter: 'A', 'B', 'C' for the game disks, 'U' for the user disk

#include <cstdint>

#include "image/d88image.h"

namespace series {

constexpr std::int32_t LabelTrack = 0;
constexpr std::int32_t LabelCylinder = 0;
constexpr std::int32_t LabelHead = 0;
constexpr std::int32_t LabelRecord = 16;
constexpr std::int32_t LabelSizeCode = 1;
constexpr std::int32_t LabelSectorSize = 256;
constexpr int LabelTextOffset = 240;
constexpr int LabelTextLength = 15;
constexpr int DiskLetterOffset = 255;

// Every track of the series' disks numbers its sectors 1 to 16.
constexpr std::int32_t FirstSectorNumber = 1;
constexpr std::int32_t LastSectorNumber = 16;

// The two titles' labels: 15 bytes of text and a zero byte that is never
// compared. The spaces, the trailing one included, are part of the label.
constexpr int TitleCount = 2;
extern const char TitleLabel[TitleCount][LabelTextLength + 1];

// The title, 1 or 2, whose label the 256-byte label sector carries, or 0.
// Title 1 is tested first.
int recogniseTitle(const std::uint8_t* labelSector);

// The letters of the series' disks: game disks A, B, C and the user disk U.
bool isDiskLetter(char letter);

// What the label sector of a disk says.
enum class LabelVerdict {
    Recognised,     // a title's label and one of its disk letters
    NoLabelSector,  // no record C 0 H 0 R 16 N 1 in slot 0 (or no disk at all)
    ShortLabel,     // the label sector holds fewer than 256 bytes
    UnknownTitle,   // bytes 240..254 match neither title's label
    UnknownLetter,  // a title's label with a letter that is none of A, B, C, U
};

struct DiskIdentity {
    LabelVerdict verdict;
    int title;                // 1 or 2 once a label matched, else 0
    char letter;              // byte 255 of the label sector, once read in full
    std::int32_t labelBytes;  // what the read of the label sector returned
};

// Makes disk `index` of the image current, sets the series' sector numbering
// and reads its label sector into `buffer` (LabelSectorSize bytes at least):
// the very calls that decide whether the disk is one of the series.
DiskIdentity identifyDisk(d88::D88Image& image, std::int32_t index, std::uint8_t* buffer);

}  // namespace series
