#pragma once
// Cutting catalogued runs out of the current disk into files in the current
// directory.

#include <cstdint>

#include "series/catalogue.h"

enum class ExtractResult {
    Skipped,      // nothing was read (a warning says so), or the request was refused
    Written,      // announced and written, perhaps short after a warning
    WriteFailed,  // announced, but the file could not (or must not) be written; reported
    ReadFailed,   // the image failed to read: nothing announced, nothing written
};

// How the files of one disk came out.
enum class DiskResult {
    Done,            // every file that could be read was written, if there were any
    FileNotWritten,  // a file could not be written; reported, and the rest went on
    ReadFailed,      // the image failed to read; the files before it stand, no more were cut
};

// Reads `skip` + `length` bytes as a run from (track, c, h, r, n) of the
// current disk into the transfer buffer and writes the `length` bytes from
// `skip` on to the file `name`, raw. A run that stops short writes only the
// whole sectors that were read and warns; a run that yields nothing writes
// nothing and warns that the disk does not hold the file. A request that
// does not fit in the transfer buffer is refused. A read error of the image (as opposed to data
// that is not there) cuts nothing: bytes that were not read never make a file.
// A file written with bytes of records whose read failed when the disk was
// dumped (recordread.h) is written all the same, and a warning after it
// counts those records and names `imagePath` for d88info.
ExtractResult extractFile(const char* imagePath, const char* name, std::int32_t track,
                          std::int32_t c, std::int32_t h, std::int32_t r, std::int32_t n,
                          std::int32_t skip, std::int32_t length);

// Runs a disk's plan: the driver if it has one, then every music file. A read
// error ends it at once. `imagePath` is the image as given, for the messages.
DiskResult runExtractionPlan(const char* imagePath, const series::ExtractionPlan& plan);
