#include "d88info/imagematches.h"

#include "d88info/matchjson.h"
#include "d88info/matchtext.h"
#include "inspection/jsonwriter.h"

namespace d88info {

ImageMatches matchImage(const DumpCatalogue& catalogue, const std::string& path,
                        const ImageHashes& hashes) {
    ImageMatches matches;
    matches.file = match(catalogue, hashes.file, path);
    for (const DiskHashes& disk : hashes.disks) {
        matches.disks.push_back({disk.span.index, match(catalogue, disk.hashes, path)});
    }
    return matches;
}

std::string renderTextMatches(const DumpCatalogue& catalogue, const ImageMatches& matches) {
    std::string text = "catalogues of verified dumps:\n  the whole file\n";
    text += renderMatchLines(catalogue, matches.file);
    for (const DiskMatches& disk : matches.disks) {
        text += "  disk " + std::to_string(disk.index) + " as a file of its own\n";
        text += renderMatchLines(catalogue, disk.matches);
    }
    return text;
}

void writeJsonMatches(JsonWriter& json, const DumpCatalogue& catalogue,
                      const ImageMatches& matches) {
    json.key("matches");
    writeMatches(json, catalogue, matches.file);
    json.key("diskMatches");
    json.objectsOf(matches.disks, [&catalogue](JsonWriter& out, const DiskMatches& disk) {
        out.member("index", disk.index);
        out.key("matches");
        writeMatches(out, catalogue, disk.matches);
    });
}

}  // namespace d88info
