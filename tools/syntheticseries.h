#pragma once
// Synthetic disks of the game series, made in place of real ones (which may
// never be shipped): label sectors where the real disks have them, and the
// driver and music tracks filled with bytes that tell where they came from.

#include <vector>

#include "tools/d88writer.h"

constexpr int SyntheticSectorSize = 256;
constexpr int SyntheticSectorsPerTrack = 16;

// The track slots that hold music on disk `letter` of `title`, in the order
// the game lists them; empty for disks without music.
const std::vector<int>& syntheticMusicSlots(int title, char letter);

// The 256 bytes of sector R `r` of `slot` on the synthetic disk: an ASCII tag
// naming title, letter, slot and sector, then a counting pattern.
Bytes syntheticSector(int title, char letter, int slot, int r);

// Consecutive whole sectors of one track, as a file cut from them holds them.
Bytes syntheticRun(int title, char letter, int slot, int firstR, int sectors);

// Track 0 (R 1 to 16, label in R 16) and every music track, 16 x 256 bytes.
DiskLayout syntheticSeriesDisk(int title, char letter);

// The label sector of a disk: 240 bytes of filler, the 15-byte label text,
// the letter byte.
Bytes labelSector(const char* labelText, char letter);

extern const char SyntheticTitleLabel1[];
extern const char SyntheticTitleLabel2[];
