/*
 * Gathers rom indices by hash, then by name, labels each with its kind, and sorts them before
 * turning them into pointers. The pointers lead into the catalogue's roms, so the matches must not
 * outlive it.
 */
#include "inspection/cataloguematch.h"

#include <algorithm>

#include "files/temporaryname.h"

namespace d88info {

std::vector<CatalogueMatch> match(const DumpCatalogue& catalogue, const FileHashes& hashes,
                                  const std::string& fileName) {
    const auto& roms = catalogue.roms();
    std::vector<std::size_t> same = catalogue.romsWithSha1(hashes.sha1);
    const std::vector<std::size_t> byCrc32 = catalogue.romsWithCrc32Only(hashes.crc32);
    same.insert(same.end(), byCrc32.begin(), byCrc32.end());
    // A hash match of another size is dropped here, and the size test below keeps it from
    // returning by its name.
    same.erase(
        std::remove_if(same.begin(), same.end(),
                       [&](std::size_t index) { return roms[index].hashes.size != hashes.size; }),
        same.end());

    std::vector<std::pair<std::size_t, MatchKind>> found;
    for (const std::size_t index : same) {
        found.emplace_back(index, MatchKind::same);
    }
    for (const std::size_t index : catalogue.romsNamed(baseNameOf(fileName.c_str()))) {
        // A rom already found by its hash stays "same" and is not listed again as "differs".
        if (roms[index].hashes.size == hashes.size &&
            std::find(same.begin(), same.end(), index) == same.end()) {
            found.emplace_back(index, MatchKind::differs);
        }
    }
    // Pairs sort by index first, which restores catalogue order across both kinds.
    std::sort(found.begin(), found.end());

    std::vector<CatalogueMatch> matches;
    matches.reserve(found.size());
    for (const auto& [index, kind] : found) {
        matches.push_back({&roms[index], kind});
    }
    return matches;
}

}  // namespace d88info
