/*
 * Looks the hashes of an image and of its disks up in a catalogue, keeps the results by disk
 * index, and writes one list of them as a JSON member.
 */
#include "d88info/imagematches.h"

#include "d88info/matchjson.h"
#include "inspection/jsonwriter.h"

namespace d88info {

const std::vector<CatalogueMatch>* ImageMatches::ofDisk(std::int32_t index) const {
    // The disks hashed are a run of the chain, in order.
    if (disks.empty() || index < disks.front().index) {
        return nullptr;
    }
    // With disks 3 and 4 hashed, index 4 gives position 1, and index 5 gives 2, past the end, so
    // null. The pointer returned is into `disks`, so it lasts only while that vector is unchanged.
    const auto at = static_cast<std::size_t>(index - disks.front().index);
    return at < disks.size() ? &disks[at].matches : nullptr;
}

ImageMatches matchImage(const DumpCatalogue& catalogue, const std::string& path,
                        const ImageHashes& hashes) {
    ImageMatches matches;
    matches.file = match(catalogue, hashes.file, path);
    for (const DiskHashes& disk : hashes.disks) {
        matches.disks.push_back({disk.span.index, match(catalogue, disk.hashes, path)});
    }
    return matches;
}

void writeJsonMatches(JsonWriter& json, const DumpCatalogue& catalogue,
                      const std::vector<CatalogueMatch>& matches) {
    json.key("matches");
    writeMatches(json, catalogue, matches);
}

}  // namespace d88info
