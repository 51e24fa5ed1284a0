#pragma once
// d88info --hashes: the hashes of the file, its disks and the files tolvcut
// leaves, as lines of text after the report, or as the JSON document's
// `hashes` (d88info/SCHEMA.md).

#include <string>

#include "inspection/imagehashes.h"

namespace d88info {

class JsonWriter;

std::string renderTextHashes(const ImageHashes& hashes);

void writeJsonHashes(JsonWriter& json, const ImageHashes& hashes);

}  // namespace d88info
