/*
 * Loads hash values from a JSON document and answers lookups by image name, offset and length. A
 * file is read into memory whole and handed to the same parser that takes a text directly. The
 * parser builds a separate map and puts it in place of the held one only at the end, so a refused
 * document leaves earlier values as they were. A returned string is the reason for a failure, and
 * an empty optional means success.
 */
#include "inspection/suppliedhashes.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <limits>
#include <vector>

#include "inspection/hexdigest.h"
#include "inspection/imagefile.h"

namespace d88info {

namespace {

using Value = rapidjson::Value;

constexpr int kHashValuesVersion = 1;

// The member `name` of `object` where it is a string, or null.
const Value* stringMember(const Value& object, const char* name) {
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsString() ? &found->value : nullptr;
}

// The member `name` of `object` where it is a whole number from 0 to the
// largest offset a file has.
std::optional<std::int64_t> countMember(const Value& object, const char* name) {
    const auto found = object.FindMember(name);
    // A negative number or one written as 1.0 is no Uint64 and is refused. The upper bound keeps
    // the cast below from leaving the signed range.
    if (found == object.MemberEnd() || !found->value.IsUint64() ||
        found->value.GetUint64() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(found->value.GetUint64());
}

template <std::size_t Size>
bool digestMember(const Value& object, const char* name, std::array<std::uint8_t, Size>& digest) {
    // The length goes along with the pointer, so a string with an embedded NUL is judged whole and
    // not cut at the NUL.
    const Value* text = stringMember(object, name);
    return text != nullptr && parseHexOf({text->GetString(), text->GetStringLength()}, digest);
}

}  // namespace

std::optional<std::string> SuppliedHashes::readText(const std::string& text) {
    const auto refuse = [](const std::string& why) {
        return std::optional<std::string>("not hash values: " + why);
    };
    rapidjson::Document document;
    // Parse takes exactly one JSON value: an empty text, or anything but white space after the
    // value, is a parse error.
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) {
        return refuse(std::string("not JSON: ") +
                      rapidjson::GetParseError_En(document.GetParseError()) + " at byte " +
                      std::to_string(document.GetErrorOffset()));
    }
    if (!document.IsObject()) {
        return refuse("not a JSON object");
    }
    const auto version = document.FindMember("hashValues");
    // The type is tested before GetInt, which may only be called on an int.
    if (version == document.MemberEnd() || !version->value.IsInt() ||
        version->value.GetInt() != kHashValuesVersion) {
        return refuse("its hashValues is not 1");
    }
    const auto images = document.FindMember("images");
    if (images == document.MemberEnd() || !images->value.IsArray()) {
        return refuse("no images array");
    }
    // Filled apart from ranges_. An empty images array passes and leaves this empty, after which
    // no lookup finds anything.
    std::map<Range, FileHashes> read;
    for (const Value& image : images->value.GetArray()) {
        const Value* name = image.IsObject() ? stringMember(image, "name") : nullptr;
        const auto ranges = image.IsObject() ? image.FindMember("ranges") : image.MemberEnd();
        if (name == nullptr || ranges == image.MemberEnd() || !ranges->value.IsArray()) {
            return refuse("an image without a name string and a ranges array");
        }
        const std::string imageName(name->GetString(), name->GetStringLength());
        for (const Value& range : ranges->value.GetArray()) {
            if (!range.IsObject()) {
                return refuse("a range of " + imageName + " is not an object");
            }
            const auto offset = countMember(range, "offset");
            const auto length = countMember(range, "length");
            FileHashes hashes;
            const Value* crc32 = stringMember(range, "crc32");
            // The order matters: crc32 is tested for null before it is dereferenced, and the
            // parsers fill `hashes` as they check. Past this condition offset, length and all
            // three hashes are set.
            if (!offset || !length || crc32 == nullptr ||
                !parseCrc32Hex({crc32->GetString(), crc32->GetStringLength()}, hashes.crc32) ||
                !digestMember(range, "md5", hashes.md5) ||
                !digestMember(range, "sha1", hashes.sha1)) {
                return refuse("a range of " + imageName +
                              " without its offset, length and crc32, md5 and "
                              "sha1 in hex");
            }
            // countMember has ruled out a negative length, so the cast keeps the value.
            hashes.size = static_cast<std::uint64_t>(*length);
            // emplace does not overwrite, so a second entry with the same key is noticed here. Two
            // image entries may share a name as long as their ranges differ.
            if (!read.emplace(Range{imageName, *offset, *length}, hashes).second) {
                return refuse("the range at " + std::to_string(*offset) + " of " + imageName +
                              " given twice");
            }
        }
    }
    // The only place that changes ranges_. It replaces the earlier ranges and does not merge with
    // them.
    ranges_ = std::move(read);
    return std::nullopt;
}

std::optional<std::string> SuppliedHashes::read(const std::string& path) {
    ImageFile input;
    std::string why;
    if (!input.open(path, why, "a hash-values document")) {
        return why;
    }
    // Tested before the buffer is allocated, so the limit also bounds the memory taken. A document
    // of exactly 4 MiB still passes.
    if (input.size() > kLargestSuppliedHashes) {
        return "not hash values: larger than " + std::to_string(kLargestSuppliedHashes >> 20) +
               " MiB";
    }
    std::string text(static_cast<std::size_t>(input.size()), '\0');
    if (!input.read(0, reinterpret_cast<std::uint8_t*>(text.data()), text.size())) {
        return input.failure();
    }
    return readText(text);
}

const FileHashes* SuppliedHashes::find(const std::string& image, std::int64_t offset,
                                       std::int64_t length) const {
    // Only the exact key matches: a range of 1000 bytes at offset 0 does not answer for 500 bytes
    // at offset 0.
    const auto found = ranges_.find(Range{image, offset, length});
    return found == ranges_.end() ? nullptr : &found->second;
}

}  // namespace d88info
