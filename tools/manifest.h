#pragma once
// A manifest of where the cut files of a synthetic series disk lie in the
// image, for the benchmark's floor program: one line per file, in the order
// the tool cuts them,
//   NAME OFFSET LENGTH [OFFSET LENGTH ...]
// with the file offset and length of each of its sectors' data.

#include <cstddef>
#include <cstdio>

#include "tools/d88writer.h"

// Lists the files of disk `letter` of `title`, stored at `diskStart` of the
// image, as writeDisk lays `disk` out.
void writeManifest(std::FILE* manifest, const DiskLayout& disk, std::size_t diskStart, int title,
                   char letter);
