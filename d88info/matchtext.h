#pragma once
// What the text report says of a file or a disk checked against the
// catalogues of verified dumps: a line for each rom it matches, under the
// file's line or the disk's fields, in the column of the disk's fields.

#include <string>
#include <vector>

#include "inspection/cataloguematch.h"
#include "inspection/dumpcatalogue.h"

namespace d88info {

// The lines for `matches` (from match()), each ending in a newline:
//   `  catalogue      same as ROM of ENTRY "DESCRIPTION" in LIST`
//   `  catalogue      differs from ROM of ENTRY "DESCRIPTION" in LIST: ...`
// with the rom's status where the list gives one ("baddump"), and one line
// saying so where nothing matches. Names and descriptions are escaped as
// every text of the report is (asciitext.h).
std::string renderMatchLines(const DumpCatalogue& catalogue,
                             const std::vector<CatalogueMatch>& matches);

}  // namespace d88info
