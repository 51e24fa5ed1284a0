#pragma once
// d88info --match: the whole file and each disk, as files of their own,
// against the catalogues of verified dumps. The lines go after the report
// (and its hashes), since a disk's hashes are known once the file is read
// through; the JSON document's `matches` and `diskMatches` (d88info/SCHEMA.md).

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
};

// The matches of the image at `path` of these hashes: its own name is the
// name a differing rom has.
ImageMatches matchImage(const DumpCatalogue& catalogue, const std::string& path,
                        const ImageHashes& hashes);

std::string renderTextMatches(const DumpCatalogue& catalogue, const ImageMatches& matches);

// The members `matches` and `diskMatches`.
void writeJsonMatches(JsonWriter& json, const DumpCatalogue& catalogue,
                      const ImageMatches& matches);

}  // namespace d88info
