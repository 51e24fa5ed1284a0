#pragma once
// The manifest of a synthetic series image, for the benchmark's floor
// program: for each disk its label sector, then the files the tool cuts from
// it, in the order the tool reads them (ManifestEntry).

#include <cstddef>
#include <cstdio>

#include "tools/d88writer.h"
#include "tools/manifestentry.h"

// Appends the entries of disk `letter` of `title`, stored at `diskStart` of
// the image as writeDisk lays `disk` out, to `manifest`. Returns false when
// they could not be written.
bool writeManifest(std::FILE* manifest, const DiskLayout& disk, std::size_t diskStart, int title,
                   char letter);
