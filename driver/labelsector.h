#pragma once
// Every disk of the series carries a label in one sector, C 0, H 0, R 16,
// N 1 of track slot 0, in the last 16 of its 256 bytes:
//   240..254  title label, 15 bytes of text
//   255       disk letter: 'A', 'B', 'C' for the game disks, 'U' for the user disk

#include <cstdint>

constexpr std::int32_t LabelTrack = 0;
constexpr std::int32_t LabelCylinder = 0;
constexpr std::int32_t LabelHead = 0;
constexpr std::int32_t LabelRecord = 16;
constexpr std::int32_t LabelSizeCode = 1;
constexpr std::int32_t LabelSectorSize = 256;
constexpr int LabelTextOffset = 240;
constexpr int LabelTextLength = 15;
constexpr int DiskLetterOffset = 255;

// The two titles' labels: 15 bytes of text and a zero byte that is never
// compared. The spaces, the trailing one included, are part of the label.
constexpr int TitleCount = 2;
extern const char TitleLabel[TitleCount][LabelTextLength + 1];

// The title, 1 or 2, whose label the 256-byte label sector carries, or 0.
// Title 1 is tested first.
int recogniseTitle(const std::uint8_t* labelSector);
