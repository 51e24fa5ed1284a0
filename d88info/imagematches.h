#pragma once
// d88info --match: the whole file and each disk, as files of their own,
// against the catalogues of verified dumps. The file is hashed before its
// report is written, so that each disk's lines go under the disk's fields and
// the file's under its first line; the JSON document's `matches` and each
// disk's (d88info/SCHEMA.md).

#include <cstdint>
#include <string>
#include <vector>

#include "inspection/cataloguematch.h"
#include "inspection/dumpcatalogue.h"
#include "inspection/imagehashes.h"

namespace d88info {

class JsonWriter;

struct DiskMatches {
    std::int32_t index;
    std::vector<CatalogueMatch> matches;
};

struct ImageMatches {
    std::vector<CatalogueMatch> file;
    std::vector<DiskMatches> disks;

    // The matches of disk `index`, or null where it was not hashed.
    const std::vector<CatalogueMatch>* ofDisk(std::int32_t index) const;
};

// The matches of the image at `path` of these hashes: its own name is the
// name a differing rom has.
ImageMatches matchImage(const DumpCatalogue& catalogue, const std::string& path,
                        const ImageHashes& hashes);

// The member `matches`, of the file or of a disk.
void writeJsonMatches(JsonWriter& json, const DumpCatalogue& catalogue,
                      const std::vector<CatalogueMatch>& matches);

}  // namespace d88info
