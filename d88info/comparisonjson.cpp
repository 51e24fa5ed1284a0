#include "d88info/comparisonjson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>

#include "d88info/asciitext.h"

namespace d88info {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

const char* differenceName(DifferenceKind kind) {
    switch (kind) {
        case DifferenceKind::Data:
            return "data";
        case DifferenceKind::Status:
            return "status";
        case DifferenceKind::Deleted:
            return "deleted";
        case DifferenceKind::Size:
            return "size";
        case DifferenceKind::OnlyInA:
            return "only-in-a";
        case DifferenceKind::OnlyInB:
            return "only-in-b";
        case DifferenceKind::TrackOnlyInA:
            return "track-only-in-a";
        case DifferenceKind::TrackOnlyInB:
            return "track-only-in-b";
    }
    return "";
}

void key(Writer& json, const char* name) {
    json.Key(name, static_cast<rapidjson::SizeType>(std::strlen(name)));
}

void text(Writer& json, const std::string& value) {
    json.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// The document is written as it is walked, member by member in the order
// the schema lists them.
void writeDifference(Writer& json, const Difference& d) {
    const bool wholeTrack = isWholeTrack(d.kind);
    json.StartObject();
    key(json, "slot");
    json.Int(d.slot);
    for (const auto& [name, value] : {std::pair{"c", d.c}, {"h", d.h}, {"r", d.r}, {"n", d.n}}) {
        key(json, name);
        if (wholeTrack) {
            json.Null();
        } else {
            json.Int(value);
        }
    }
    key(json, "what");
    json.String(differenceName(d.kind));
    json.EndObject();
}

// The damaged records of one side's run: as the planned file's `damage` of
// the inspection's document.
void writeDamage(Writer& json, const std::vector<RecordDamage>& damages) {
    json.StartArray();
    for (const RecordDamage& damage : damages) {
        json.StartObject();
        key(json, "slot");
        json.Int(damage.slot);
        key(json, "r");
        json.Int(damage.r);
        key(json, "record");
        json.Int(damage.record);
        key(json, "offset");
        json.Int(damage.offset);
        key(json, "code");
        json.String(problemKind(damage.code).name);
        json.EndObject();
    }
    json.EndArray();
}

void writeFile(Writer& json, const FileComparison& file) {
    json.StartObject();
    key(json, "name");
    text(json, file.name);
    key(json, "same");
    json.Bool(file.same);
    key(json, "bytesA");
    json.Int(file.bytes(Side::A));
    key(json, "bytesB");
    json.Int(file.bytes(Side::B));
    key(json, "damageA");
    writeDamage(json, file.damage(Side::A));
    key(json, "damageB");
    writeDamage(json, file.damage(Side::B));
    json.EndObject();
}

// The bytes after the chains differ: an entry of no slot and no address,
// the last of the last disk pair's.
void writeTrailingBytes(Writer& json) {
    json.StartObject();
    for (const char* name : {"slot", "c", "h", "r", "n"}) {
        key(json, name);
        json.Null();
    }
    key(json, "what");
    json.String("trailing-bytes");
    json.EndObject();
}

void writeDisk(Writer& json, const DiskComparison& disk, bool trailingBytesDiffer) {
    json.StartObject();
    key(json, "index");
    json.Int(disk.index);
    key(json, "differences");
    json.StartArray();
    for (const Difference& difference : disk.differences) {
        writeDifference(json, difference);
    }
    if (trailingBytesDiffer) {
        writeTrailingBytes(json);
    }
    json.EndArray();
    key(json, "files");
    json.StartArray();
    for (const FileComparison& file : disk.files) {
        writeFile(json, file);
    }
    json.EndArray();
    json.EndObject();
}

}  // namespace

std::string renderComparisonJson(const ImageComparison& comparison) {
    rapidjson::StringBuffer buffer;
    Writer json(buffer);
    json.StartObject();
    key(json, "compareSchema");
    json.Int(CompareSchemaVersion);
    // Every text in the document is ASCII already: the paths are escaped.
    key(json, "compare");
    json.StartArray();
    text(json, escapeBytes(comparison.a->file));
    text(json, escapeBytes(comparison.b->file));
    json.EndArray();
    key(json, "diskCounts");
    json.StartArray();
    json.Uint64(comparison.a->diskCount);
    json.Uint64(comparison.b->diskCount);
    json.EndArray();
    key(json, "disks");
    json.StartArray();
    for (const DiskComparison& disk : comparison.disks) {
        writeDisk(json, disk, comparison.trailing.differs() && &disk == &comparison.disks.back());
    }
    json.EndArray();
    key(json, "identical");
    json.Bool(comparison.identical);
    json.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace d88info
