#pragma once
// What the JSON report says of a file or a disk checked against the
// catalogues of verified dumps: its `matches` array, described in
// d88info/SCHEMA.md.

#include <vector>

#include "inspection/cataloguematch.h"
#include "inspection/dumpcatalogue.h"
#include "inspection/jsonwriter.h"

namespace d88info {

// The array for `matches` (from match()), as the value of the key the
// caller has written: an object a rom, in the matches' order,
//   {"match":"same"|"differs","list":...,"entry":...,"description":...,
//    "rom":...,"status":...|null,"size":N,"crc32":...|null,"md5":...|null,
//    "sha1":...|null}
// with the rom's hashes as the list gives them, lower-case hex, and its
// texts escaped as the report's "file" is (asciitext.h). Empty where nothing
// matches.
void writeMatches(JsonWriter& json, const DumpCatalogue& catalogue,
                  const std::vector<CatalogueMatch>& matches);

}  // namespace d88info
