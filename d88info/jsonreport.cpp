#include "d88info/jsonreport.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "d88info/asciitext.h"
#include "d88info/fieldnames.h"

namespace d88info {

namespace {

// Keys in the order the schema lists them.
using Json = nlohmann::ordered_json;

template <typename Value>
Json orNull(const std::optional<Value>& value) {
    return value.has_value() ? Json(*value) : Json(nullptr);
}

Json orNull(const char* text) {
    return text != nullptr ? Json(text) : Json(nullptr);
}

const char* listingEndName(const TrackReport& track) {
    if (!track.listed) {
        return nullptr;
    }
    switch (track.end) {
        case d88::ListingEnd::Complete:
            return "complete";
        case d88::ListingEnd::DiskEnd:
            return "disk-end";
        case d88::ListingEnd::FileEnd:
            return "file-end";
        case d88::ListingEnd::Absent:
        case d88::ListingEnd::Capacity:
            break;
    }
    return nullptr;
}

const char* verdictName(VerdictKind kind) {
    switch (kind) {
        case VerdictKind::Recognised:
            return "recognised";
        case VerdictKind::NotRead:
            return "not-read";
        case VerdictKind::NoLabelSector:
            return "no-label-sector";
        case VerdictKind::ShortLabel:
            return "short-label";
        case VerdictKind::UnknownTitle:
            return "unknown-title";
        case VerdictKind::UnknownLetter:
            return "unknown-letter";
    }
    return "";
}

// A sector object with its members put in place in the schema's order: the
// records are most of a large document, and so of the time it takes.
Json sectorJson(const d88::SectorRecordInfo& record) {
    Json sector(Json::value_t::object);
    Json::object_t& members = sector.get_ref<Json::object_t&>();
    members.reserve(10);
    members.emplace_back("c", record.c);
    members.emplace_back("h", record.h);
    members.emplace_back("r", record.r);
    members.emplace_back("n", record.n);
    members.emplace_back("count", record.sectorCount);
    members.emplace_back("density", record.density);
    members.emplace_back("deleted", record.deletedMark);
    members.emplace_back("status", record.status);
    members.emplace_back("size", record.dataSize);
    members.emplace_back("offset", record.offset);
    return sector;
}

Json trackJson(const DiskReport& disk, const TrackReport& track) {
    Json json = Json::object();
    json["slot"] = track.slot;
    json["offset"] = track.offset;
    json["listing"] = orNull(listingEndName(track));
    json["records"] = track.recordCount;
    if (!disk.sectorsListed) {
        json["sectors"] = nullptr;
        return json;
    }
    Json sectors = Json::array();
    sectors.get_ref<Json::array_t&>().reserve(track.records.size());
    for (const d88::SectorRecordInfo& record : track.records) {
        sectors.push_back(sectorJson(record));
    }
    json["sectors"] = std::move(sectors);
    return json;
}

Json addressJson(const d88::SectorAddress& address) {
    Json json = Json::object();
    json["slot"] = address.track;
    json["c"] = address.c;
    json["h"] = address.h;
    json["r"] = address.r;
    json["n"] = address.n;
    return json;
}

Json plannedFileJson(const PlannedFile& file, bool sectorsListed) {
    Json sectors = sectorsListed ? Json::array() : Json(nullptr);
    for (const PlannedSector& sector : file.sectors) {
        Json json = addressJson(sector.address);
        json["bytes"] = sector.bytes;
        json["offset"] = sector.record >= 0 ? Json(sector.record) : Json(nullptr);
        sectors.push_back(std::move(json));
    }
    Json json = Json::object();
    json["name"] = file.name;
    json["bytes"] = file.bytes;
    json["expected"] = file.expected;
    json["stop"] = file.stop ? addressJson(*file.stop) : Json(nullptr);
    json["sectors"] = std::move(sectors);
    return json;
}

Json verdictJson(const Verdict& verdict, bool sectorsListed) {
    const bool recognised = verdict.kind == VerdictKind::Recognised;
    Json nearMisses = Json::array();
    for (const NearMiss& miss : verdict.nearMisses) {
        Json json = Json::object();
        json["record"] = miss.record;
        json["c"] = miss.fields.c;
        json["h"] = miss.fields.h;
        json["r"] = miss.fields.r;
        json["n"] = miss.fields.n;
        json["offset"] = miss.fields.offset;
        nearMisses.push_back(std::move(json));
    }
    Json files = Json::array();
    for (const PlannedFile& file : verdict.files) {
        files.push_back(plannedFileJson(file, sectorsListed));
    }
    Json json = Json::object();
    json["recognised"] = recognised;
    json["title"] = recognised ? Json(verdict.title) : Json(nullptr);
    json["disk"] =
        recognised ? Json(std::string(1, static_cast<char>(*verdict.letter))) : Json(nullptr);
    json["reason"] = recognised ? Json(nullptr) : Json(verdict.reason);
    json["files"] = std::move(files);
    json["verdict"] = verdictName(verdict.kind);
    json["labelBytes"] = verdict.labelBytes;
    json["label"] = verdict.labelText ? Json(escapeBytes(*verdict.labelText)) : Json(nullptr);
    json["letter"] = orNull(verdict.letter);
    json["labelTitle"] = verdict.labelTitle != 0 ? Json(verdict.labelTitle) : Json(nullptr);
    json["nearMisses"] = std::move(nearMisses);
    return json;
}

Json diskJson(const DiskReport& disk) {
    const std::uint8_t* name = disk.nameField.data();
    const auto nameLength = static_cast<std::size_t>(
        std::find(disk.nameField.begin(), disk.nameField.end(), 0) - disk.nameField.begin());
    Json tracks = Json::array();
    for (const TrackReport& track : disk.tracks) {
        tracks.push_back(trackJson(disk, track));
    }
    Json json = Json::object();
    json["index"] = disk.index;
    json["offset"] = disk.offset;
    json["sizeField"] = disk.sizeField;
    json["bytesPresent"] = disk.bytesPresent;
    json["name"] = escapeBytes(name, nameLength);
    json["nameHex"] = hexBytes(name, disk.nameField.size());
    json["writeProtect"] = disk.writeProtect;
    json["media"] = disk.media;
    json["mediaName"] = orNull(mediaName(disk.media));
    json["trackCount"] = disk.tracks.size();
    json["sectorCount"] = disk.sectorCount;
    json["tracks"] = std::move(tracks);
    json["tolvcut"] = verdictJson(disk.tolvcut, disk.sectorsListed);
    return json;
}

Json problemJson(const Problem& problem) {
    const ProblemKind& kind = problemKind(problem.code);
    Json json = Json::object();
    json["code"] = kind.name;
    json["severity"] = severityName(kind.severity);
    json["disk"] = orNull(problem.disk);
    json["slot"] = orNull(problem.slot);
    json["record"] = orNull(problem.record);
    json["offset"] = orNull(problem.offset);
    json["otherSlot"] = orNull(problem.otherSlot);
    json["message"] = problem.message;
    return json;
}

}  // namespace

std::string renderJson(const ImageReport& report) {
    Json disks = Json::array();
    for (const DiskReport& disk : report.disks) {
        disks.push_back(diskJson(disk));
    }
    Json warnings = Json::array();
    for (const Problem& problem : report.problems) {
        warnings.push_back(problemJson(problem));
    }
    Json counts = Json::object();
    for (Severity severity : {Severity::Error, Severity::Warning, Severity::Info}) {
        counts[severityName(severity)] = countProblems(report, severity);
    }
    Json document = Json::object();
    document["schema"] = JsonSchemaVersion;
    document["file"] = escapeBytes(report.file);
    document["size"] = report.size;
    document["diskCount"] = report.diskCount;
    document["disks"] = std::move(disks);
    document["warnings"] = std::move(warnings);
    document["counts"] = std::move(counts);
    // Every text in the report is ASCII already; nothing can be invalid UTF-8.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace d88info
