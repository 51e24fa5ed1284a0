#pragma once
// A file against the catalogues: which roms are the same dump, and which
// have the file's name and size but other bytes.

#include <string>
#include <vector>

#include "inspection/dumpcatalogue.h"
#include "inspection/filehashes.h"

namespace d88info {

enum class MatchKind {
    // The same size and SHA-1, or the same size and CRC-32 where the rom
    // gives no SHA-1: the file is this known dump.
    same,
    // The same size and name (its last path part, ASCII letters in either
    // case) but another hash: a different dump of it, or a damaged one.
    differs,
};

struct CatalogueMatch {
    const CatalogueRom* rom = nullptr;
    MatchKind kind = MatchKind::same;
};

// The roms of `catalogue` that the file of these hashes, named `fileName`,
// is or differs from, in the catalogue's order (the lists in the order they
// were read, each in its own order). Empty: the catalogue knows nothing of it.
std::vector<CatalogueMatch> match(const DumpCatalogue& catalogue, const FileHashes& hashes,
                                  const std::string& fileName);

}  // namespace d88info
