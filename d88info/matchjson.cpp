/*
 * Writes one JSON object for each match, in the order given, straight into the caller's writer.
 * The match supplies the rom and whether it is the same or differs; the catalogue supplies the
 * file of the list that holds the rom. Hashes go through helpers that return nullopt for one the
 * list lacks, so a missing hash stays distinct from a hash of zeros.
 */
#include "d88info/matchjson.h"

#include <optional>
#include <string>

#include "inspection/asciitext.h"

namespace d88info {

namespace {

// Lower-case hex, as the catalogues write their hashes.
std::string lowerHex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        // High four bits first, so 0xA5 becomes "a5".
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0xF];
    }
    return hex;
}

std::optional<std::string> crc32Of(const CatalogueRom& rom) {
    if (!rom.hasCrc32) {
        return std::nullopt;
    }
    // Split by shifts, highest byte first, so the text doesn't depend on the machine's byte order;
    // 0x0012ABCD gives "0012abcd", leading zeros kept.
    const std::uint8_t bytes[] = {
        static_cast<std::uint8_t>(rom.hashes.crc32 >> 24),
        static_cast<std::uint8_t>(rom.hashes.crc32 >> 16),
        static_cast<std::uint8_t>(rom.hashes.crc32 >> 8),
        static_cast<std::uint8_t>(rom.hashes.crc32),
    };
    return lowerHex(bytes, sizeof bytes);
}

template <std::size_t N>
std::optional<std::string> hashOf(bool given, const std::array<std::uint8_t, N>& hash) {
    return given ? std::optional<std::string>(lowerHex(hash.data(), N)) : std::nullopt;
}

}  // namespace

void writeMatches(JsonWriter& json, const DumpCatalogue& catalogue,
                  const std::vector<CatalogueMatch>& matches) {
    json.objectsOf(matches, [&](JsonWriter& out, const CatalogueMatch& found) {
        // Dereferenced untested: every match must point to a living rom.
        const CatalogueRom& rom = *found.rom;
        out.member("match", found.kind == MatchKind::same ? "same" : "differs")
            .member("list", escapeBytes(catalogue.listFile(rom)))
            .member("entry", escapeBytes(rom.entryName))
            .member("description", escapeBytes(rom.description))
            .member("rom", escapeBytes(rom.romName));
        out.key("status");
        if (rom.status.empty()) {
            out.null();
        } else {
            out.value(escapeBytes(rom.status));
        }
        out.member("size", rom.hashes.size)
            .member("crc32", crc32Of(rom))
            .member("md5", hashOf(rom.hasMd5, rom.hashes.md5))
            .member("sha1", hashOf(rom.hasSha1, rom.hashes.sha1));
    });
}

}  // namespace d88info
