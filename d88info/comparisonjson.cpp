#include "d88info/comparisonjson.h"

#include <nlohmann/json.hpp>

#include "d88info/asciitext.h"

namespace d88info {

namespace {

// Keys in the order the schema lists them.
using Json = nlohmann::ordered_json;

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

Json differenceJson(const Difference& d) {
    const bool track = isWholeTrack(d.kind);
    Json entry;
    entry["slot"] = d.slot;
    entry["c"] = track ? Json(nullptr) : Json(d.c);
    entry["h"] = track ? Json(nullptr) : Json(d.h);
    entry["r"] = track ? Json(nullptr) : Json(d.r);
    entry["n"] = track ? Json(nullptr) : Json(d.n);
    entry["what"] = differenceName(d.kind);
    return entry;
}

Json fileJson(const FileComparison& file) {
    Json entry;
    entry["name"] = file.name;
    entry["same"] = file.same;
    entry["bytesA"] = file.bytes(Side::A);
    entry["bytesB"] = file.bytes(Side::B);
    entry["damageA"] = Json::array();
    entry["damageB"] = Json::array();
    return entry;
}

Json diskJson(const DiskComparison& disk) {
    Json entry;
    entry["index"] = disk.index;
    entry["differences"] = Json::array();
    for (const Difference& difference : disk.differences) {
        entry["differences"].push_back(differenceJson(difference));
    }
    entry["files"] = Json::array();
    for (const FileComparison& file : disk.files) {
        entry["files"].push_back(fileJson(file));
    }
    return entry;
}

}  // namespace

std::string renderComparisonJson(const ImageComparison& comparison) {
    Json document;
    document["compareSchema"] = CompareSchemaVersion;
    document["compare"] = {escapeBytes(comparison.a->file), escapeBytes(comparison.b->file)};
    document["diskCounts"] = {comparison.a->diskCount, comparison.b->diskCount};
    document["disks"] = Json::array();
    for (const DiskComparison& disk : comparison.disks) {
        document["disks"].push_back(diskJson(disk));
    }
    document["identical"] = comparison.identical;
    // Every text in the document is ASCII already; nothing can be invalid UTF-8.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace d88info
