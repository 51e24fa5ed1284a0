#pragma once
// The names of the coded bytes of the D88 layout that the inspector spells out.

#include <cstdint>

#include "image/recordread.h"

namespace d88info {

// 2D, 2DD, 2HD, 1D, 1DD, or null for a media byte that is none of them.
const char* mediaName(int mediaByte);

// The status a dumping tool recorded for a sector read: "normal", "deleted
// mark", "ID CRC error", ..., or null for a byte that is none of them.
const char* statusName(int statusByte);

// "double density (MFM)" for 0x00, "single density (FM)" for 0x40,
// "unknown" for any other density byte.
const char* densityName(int densityByte);

// Status 0x10: the sector carries a deleted-data mark; no fault (the
// reader's, image/recordread.h).
using d88::DeletedMarkStatus;

// The two density bytes a record holds: its sector was recorded in MFM or
// in FM.
constexpr int DoubleDensityByte = 0x00;
constexpr int SingleDensityByte = 0x40;

}  // namespace d88info
