/*
 * Renders one set of hashes either as an aligned text table or as a JSON object, both in the order
 * whole file, disks, cut files. The text form gathers all its lines before it writes any, because
 * the column widths depend on the longest entries. The JSON form goes straight into the caller's
 * writer, member by member.
 */
#include "d88info/hashesreport.h"

#include <algorithm>

#include "inspection/asciitext.h"
#include "inspection/hexdigest.h"
#include "inspection/jsonwriter.h"

namespace d88info {

namespace {

// The hashes in the order the catalogues list them, after the size.
std::string hashFields(const FileHashes& hashes) {
    // This order has to match the heading that renderTextHashes prints.
    return hexOf(hashes.crc32) + " " + hexOf(hashes.md5) + " " + hexOf(hashes.sha1);
}

// Adds members to an object that the caller has already opened and will close, so other members
// can stand before or after them.
void writeHashMembers(JsonWriter& json, const FileHashes& hashes) {
    json.member("size", hashes.size)
        .member("crc32", hexOf(hashes.crc32))
        .member("md5", hexOf(hashes.md5))
        .member("sha1", hexOf(hashes.sha1));
}

}  // namespace

std::string renderTextHashes(const ImageHashes& hashes) {
    struct Line {
        std::string what;
        std::string size;
        std::string fields;
    };
    std::vector<Line> lines;
    lines.push_back({"file", std::to_string(hashes.file.size), hashFields(hashes.file)});
    for (const DiskHashes& disk : hashes.disks) {
        std::string fields = hashFields(disk.hashes);
        if (disk.shortened()) {
            // The note goes after the hashes, outside the measured columns, so it cannot push them
            // out of line.
            fields += " (short: the size field says " + std::to_string(disk.span.sizeField) +
                      " bytes, the file holds " + std::to_string(disk.span.bytesPresent) + ")";
        }
        lines.push_back(
            {"disk " + std::to_string(disk.span.index), std::to_string(disk.hashes.size), fields});
    }
    for (const CutFileHashes& file : hashes.files) {
        lines.push_back(
            {escapeBytes(file.name), std::to_string(file.hashes.size),
             hashFields(file.hashes) + " (from disk " + std::to_string(file.disk) + ")"});
    }
    // The names to the left, the sizes to the right of their column, so
    // that the hashes line up.
    std::size_t width = 0;
    std::size_t sizeWidth = 0;
    for (const Line& line : lines) {
        width = std::max(width, line.what.size());
        sizeWidth = std::max(sizeWidth, line.size.size());
    }
    std::string text = "hashes (size, CRC-32, MD5, SHA-1):\n";
    for (const Line& line : lines) {
        // Both widths are maxima over these lines, so the subtractions cannot wrap. With "file"
        // and "disk 0" the width is 6, which puts 4 blanks after "file" and 2 after "disk 0".
        text += "  " + line.what + std::string(width - line.what.size() + 2, ' ') +
                std::string(sizeWidth - line.size.size(), ' ') + line.size + " " + line.fields +
                "\n";
    }
    return text;
}

// Writes exactly one value, so it can follow a key the caller has written.
void writeJsonHashes(JsonWriter& json, const ImageHashes& hashes) {
    json.startObject();
    json.key("file");
    json.startObject();
    writeHashMembers(json, hashes.file);
    json.endObject();
    json.key("disks");
    json.arrayOf(hashes.disks, [](JsonWriter& out, const DiskHashes& disk) {
        out.startObject();
        out.member("index", disk.span.index)
            .member("offset", disk.span.offset)
            .member("sizeField", disk.span.sizeField);
        writeHashMembers(out, disk.hashes);
        // A flag takes the place of the text form's note; sizeField above and size let a reader
        // compare the two lengths.
        out.member("short", disk.shortened());
        out.endObject();
    });
    json.key("files");
    json.arrayOf(hashes.files, [](JsonWriter& out, const CutFileHashes& file) {
        out.startObject();
        // Escaped as in the text form, so that a name reads the same in both.
        out.member("name", escapeBytes(file.name)).member("disk", file.disk);
        writeHashMembers(out, file.hashes);
        out.endObject();
    });
    json.endObject();
}

}  // namespace d88info
