/*
 * Builds the report's catalogue lines as one string, a line for each match in the order given.
 * Both kinds of match share one phrase naming the rom, and differ in the words around it.
 */
#include "d88info/matchtext.h"

#include "inspection/asciitext.h"

namespace d88info {

namespace {

// The label in the column of the disk's fields ("  tolvcut        ...").
constexpr const char* kLabel = "  catalogue      ";

std::string romPhrase(const DumpCatalogue& catalogue, const CatalogueRom& rom) {
    std::string phrase =
        concat(escapeBytes(rom.romName), " of ", escapeBytes(rom.entryName), " \"",
               escapeBytes(rom.description), "\" in ", pathForText(catalogue.listFile(rom)));
    // A status of "baddump" adds " (listed as baddump)" after the list's path; an empty one adds
    // nothing.
    if (!rom.status.empty()) {
        phrase += concat(" (listed as ", escapeBytes(rom.status), ")");
    }
    return phrase;
}

}  // namespace

std::string renderMatchLines(const DumpCatalogue& catalogue,
                             const std::vector<CatalogueMatch>& matches) {
    // Returning here keeps the result from being empty, so a check without matches still shows.
    if (matches.empty()) {
        return concat(kLabel, "in none of the lists\n");
    }
    std::string lines;
    for (const CatalogueMatch& found : matches) {
        if (found.kind == MatchKind::same) {
            lines += concat(kLabel, "same as ", romPhrase(catalogue, *found.rom), "\n");
        } else {
            lines += concat(kLabel, "differs from ", romPhrase(catalogue, *found.rom),
                            ": its name and size, other bytes (another dump, or a damaged one)\n");
        }
    }
    return lines;
}

}  // namespace d88info
