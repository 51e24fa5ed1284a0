#pragma once
// Hashes given to d88info rather than computed: what a build without a
// hashing library (the WebAssembly one under the page) matches against the
// catalogues. The page hashes the file in the browser and writes them down
// in a JSON document:
//
//   {"hashValues": 1,
//    "images": [{"name": IMAGE, "ranges": [{"offset": N, "length": N,
//                "crc32": "8 hex", "md5": "32 hex", "sha1": "40 hex"}]}]}
//
// IMAGE as it is named on the command line; a range for the whole file
// (offset 0, the file's size) and one for each disk (the disk's offset and
// the bytes the file holds of it, `bytesPresent` in the report). Every field
// is checked; a document that is not this is refused whole.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "inspection/filehashes.h"

namespace d88info {

// The largest document read: a few hundred bytes a range, 65 ranges an
// image.
inline constexpr std::int64_t kLargestSuppliedHashes = std::int64_t{4} << 20;

class SuppliedHashes {
public:
    // Reads the document at `path`: why it cannot, or nothing.
    std::optional<std::string> read(const std::string& path);

    // Reads a document held in memory.
    std::optional<std::string> readText(const std::string& text);

    // The hashes of `length` bytes at `offset` of the image named `image`,
    // or null where the document gives none.
    const FileHashes* find(const std::string& image, std::int64_t offset,
                           std::int64_t length) const;

private:
    struct Range {
        std::string image;
        std::int64_t offset;
        std::int64_t length;
        bool operator<(const Range& other) const {
            return std::tie(image, offset, length) <
                   std::tie(other.image, other.offset, other.length);
        }
    };
    std::map<Range, FileHashes> ranges_;
};

}  // namespace d88info
