#pragma once
// The catalogues of verified dumps, read: the lists that say which files are
// the known good dumps of a disk, by size, CRC-32, MD5 and SHA-1. Two forms
// share the same `<rom name size crc md5 sha1/>` lines:
//
//   - the ROM managers' datafile: `<datafile>` of `<game name>` (or
//     `<machine name>`), each with its `<description>` and its `<rom>`s;
//   - the emulators' software lists: `<softwarelist>` of `<software name>`,
//     each with its `<description>` and its `<rom>`s in
//     `<part><dataarea>`.
//
// `<disk>` entries (hard disks and CDs, listed by SHA-1 alone) are passed
// over, and so is a `<rom>` with no hash at all (a "nodump": the list knows
// the file exists but not its bytes). A list is read whole or not at all:
// any fault in it is an error that names the file and the line, and none of
// its entries are kept.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "inspection/filehashes.h"

namespace d88info {

// The largest list read: the largest real one is about 20 MB. The limit is
// checked before the list is read, so a huge file costs no memory.
inline constexpr std::int64_t kLargestCatalogue = std::int64_t{64} << 20;

// One list file as read.
struct CatalogueList {
    std::string file;         // the path it was read from
    std::size_t entries = 0;  // its <game>, <machine> or <software> elements
    std::size_t roms = 0;     // the <rom>s kept: those with a hash
};

// One <rom> of an entry: a file that the list knows by its hashes.
struct CatalogueRom {
    std::size_t list = 0;     // the index of its list in DumpCatalogue::lists()
    std::size_t line = 0;     // the line of its <rom> in the list
    std::string entryName;    // the entry's name attribute, e.g. "n88basfe"
    std::string description;  // the entry's <description>
    std::string romName;      // the rom's name, e.g. "n88-basic fe.d88"
    std::string status;       // its status attribute ("baddump", ...), or empty
    FileHashes hashes;        // the values the rom gives; the others are zero
    bool hasCrc32 = false;
    bool hasMd5 = false;
    bool hasSha1 = false;
};

// What makes a list unreadable: the file, the line (0 when the fault is the
// file's as a whole) and the reason.
struct CatalogueError {
    std::string file;
    std::size_t line = 0;
    std::string reason;

    // "FILE:LINE: REASON", or "FILE: REASON" without a line.
    std::string message() const;
};

// Every list read, with the indexes that the matching looks up.
class DumpCatalogue {
public:
    // Reads the list at `path` (UTF-8 on Windows), or every *.xml and *.dat
    // in the folder at `path` (the ROM managers name their lists either
    // way), in the order of their names' bytes. A folder that holds none is
    // an error: a mistyped folder would otherwise match nothing in silence.
    // On an error nothing of `path` is kept and the catalogue is as it was.
    std::optional<CatalogueError> addList(const std::string& path);

    // Reads a list held in memory, named `file` in what is said of it.
    std::optional<CatalogueError> addListText(const std::string& file, std::string text);

    const std::vector<CatalogueList>& lists() const { return lists_; }

    // The files of the lists from lists()[first] on that hold no entry: they
    // can match nothing, which the reader is told.
    std::vector<std::string> listsWithoutEntries(std::size_t first) const;
    const std::vector<CatalogueRom>& roms() const { return roms_; }
    const std::string& listFile(const CatalogueRom& rom) const { return lists_[rom.list].file; }

    // The roms with this SHA-1; those with this CRC-32 and no SHA-1; those
    // with this name (ASCII letters in either case). Indexes into roms().
    std::vector<std::size_t> romsWithSha1(const std::array<std::uint8_t, 20>& sha1) const;
    std::vector<std::size_t> romsWithCrc32Only(std::uint32_t crc32) const;
    std::vector<std::size_t> romsNamed(const std::string& name) const;

private:
    // Adds a list read whole, and its roms to the indexes.
    void keep(CatalogueList list, std::vector<CatalogueRom> roms);

    std::vector<CatalogueList> lists_;
    std::vector<CatalogueRom> roms_;
    std::unordered_multimap<std::uint64_t, std::size_t> bySha1_;  // by the SHA-1's first 8 bytes
    std::unordered_multimap<std::uint32_t, std::size_t> byCrc32Only_;
    std::unordered_multimap<std::string, std::size_t> byName_;  // ASCII lower case
};

}  // namespace d88info
