#pragma once
// Cutting catalogued runs out of the current disk into files in the current
// directory.

#include <cstdint>

#include "series/catalogue.h"

enum class ExtractResult {
    Skipped,      // nothing was read (or the request was refused): no output at all
    Written,      // announced and written, perhaps short after a warning
    WriteFailed,  // announced, but the file could not be written; reported
};

// Reads `skip` + `length` bytes as a run from (track, c, h, r, n) of the
// current disk into the transfer buffer and writes the `length` bytes from
// `skip` on to the file `name`, raw. A run that stops short writes only the
// bytes that were read and warns. A request that does not fit in the transfer
// buffer is refused.
ExtractResult extractFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h,
                          std::int32_t r, std::int32_t n, std::int32_t skip, std::int32_t length);

// Runs a disk's plan: the driver if it has one, then every music file.
// Returns false when any file could not be written.
bool runExtractionPlan(const series::ExtractionPlan& plan);
