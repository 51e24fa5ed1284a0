#pragma once
// One entry of the manifest that hands the benchmark's floor program where
// everything it reads lies, so that it reads the image without looking at a
// single record header. The manifest is an array of these, written and read
// whole on the one machine that runs the benchmark, in its byte order.

#include <cstdint>

struct ManifestEntry {
    // The file to cut; empty for the label sector of a disk.
    char name[8];
    // The file offset of the data of the first sector.
    std::uint32_t offset;
    // Sectors of one track read in a row, each record's 16-byte header
    // between two of them; 1 for a label sector.
    std::uint32_t sectors;
    std::uint32_t sectorSize;
    // Label entries: the title (1 or 2) and letter the disk is announced as.
    std::int32_t title;
    std::int32_t letter;
};
