#include "d88info/jsonreport.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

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

// An object built member by member in the schema's order. Every key is put
// in once, so none is looked up first: a large report holds hundreds of
// thousands of objects, and the time goes into making them.
class Members {
public:
    explicit Members(std::size_t count) : object_(Json::value_t::object) {
        members().reserve(count);
    }

    template <typename Value>
    Members& add(const char* key, Value&& value) {
        members().emplace_back(key, std::forward<Value>(value));
        return *this;
    }

    Json take() { return std::move(object_); }

private:
    Json::object_t& members() { return object_.get_ref<Json::object_t&>(); }

    Json object_;
};

template <typename Item, typename Make>
Json arrayOf(const std::vector<Item>& items, Make make) {
    Json array = Json::array();
    array.get_ref<Json::array_t&>().reserve(items.size());
    for (const Item& item : items) {
        array.push_back(make(item));
    }
    return array;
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

Json sectorJson(const d88::SectorRecordInfo& record) {
    return Members(10)
        .add("c", record.c)
        .add("h", record.h)
        .add("r", record.r)
        .add("n", record.n)
        .add("count", record.sectorCount)
        .add("density", record.density)
        .add("deleted", record.deletedMark)
        .add("status", record.status)
        .add("size", record.dataSize)
        .add("offset", record.offset)
        .take();
}

Json trackJson(const DiskReport& disk, const TrackReport& track) {
    return Members(5)
        .add("slot", track.slot)
        .add("offset", track.offset)
        .add("listing", orNull(listingEndName(track)))
        .add("records", track.recordCount)
        .add("sectors", disk.sectorsListed ? arrayOf(track.records, sectorJson) : Json(nullptr))
        .take();
}

Members addressMembers(const d88::SectorAddress& address, std::size_t count) {
    Members members(count);
    members.add("slot", address.track)
        .add("c", address.c)
        .add("h", address.h)
        .add("r", address.r)
        .add("n", address.n);
    return members;
}

Json plannedSectorJson(const PlannedSector& sector) {
    return addressMembers(sector.address, 7)
        .add("bytes", sector.bytes)
        .add("offset", sector.record >= 0 ? Json(sector.record) : Json(nullptr))
        .take();
}

Json plannedFileJson(const PlannedFile& file, bool sectorsListed) {
    return Members(5)
        .add("name", file.name)
        .add("bytes", file.bytes)
        .add("expected", file.expected)
        .add("stop", file.stop ? addressMembers(*file.stop, 5).take() : Json(nullptr))
        .add("sectors", sectorsListed ? arrayOf(file.sectors, plannedSectorJson) : Json(nullptr))
        .take();
}

Json nearMissJson(const NearMiss& miss) {
    return Members(6)
        .add("record", miss.record)
        .add("c", miss.fields.c)
        .add("h", miss.fields.h)
        .add("r", miss.fields.r)
        .add("n", miss.fields.n)
        .add("offset", miss.fields.offset)
        .take();
}

Json verdictJson(const Verdict& verdict, bool sectorsListed) {
    const bool recognised = verdict.kind == VerdictKind::Recognised;
    return Members(11)
        .add("recognised", recognised)
        .add("title", recognised ? Json(verdict.title) : Json(nullptr))
        .add("disk",
             recognised ? Json(std::string(1, static_cast<char>(*verdict.letter))) : Json(nullptr))
        .add("reason", recognised ? Json(nullptr) : Json(verdict.reason))
        .add("files",
             arrayOf(verdict.files,
                     [&](const PlannedFile& file) { return plannedFileJson(file, sectorsListed); }))
        .add("verdict", verdictName(verdict.kind))
        .add("labelBytes", verdict.labelBytes)
        .add("label", verdict.labelText ? Json(escapeBytes(*verdict.labelText)) : Json(nullptr))
        .add("letter", orNull(verdict.letter))
        .add("labelTitle", verdict.labelTitle != 0 ? Json(verdict.labelTitle) : Json(nullptr))
        .add("nearMisses", arrayOf(verdict.nearMisses, nearMissJson))
        .take();
}

Json diskJson(const DiskReport& disk) {
    const std::uint8_t* name = disk.nameField.data();
    const auto nameLength = static_cast<std::size_t>(
        std::find(disk.nameField.begin(), disk.nameField.end(), 0) - disk.nameField.begin());
    return Members(13)
        .add("index", disk.index)
        .add("offset", disk.offset)
        .add("sizeField", disk.sizeField)
        .add("bytesPresent", disk.bytesPresent)
        .add("name", escapeBytes(name, nameLength))
        .add("nameHex", hexBytes(name, disk.nameField.size()))
        .add("writeProtect", disk.writeProtect)
        .add("media", disk.media)
        .add("mediaName", orNull(mediaName(disk.media)))
        .add("trackCount", disk.tracks.size())
        .add("sectorCount", disk.sectorCount)
        .add("tracks",
             arrayOf(disk.tracks, [&](const TrackReport& track) { return trackJson(disk, track); }))
        .add("tolvcut", verdictJson(disk.tolvcut, disk.sectorsListed))
        .take();
}

Json problemJson(const Problem& problem) {
    const ProblemKind& kind = problemKind(problem.code);
    return Members(8)
        .add("code", kind.name)
        .add("severity", severityName(kind.severity))
        .add("disk", orNull(problem.disk))
        .add("slot", orNull(problem.slot))
        .add("record", orNull(problem.record))
        .add("offset", orNull(problem.offset))
        .add("otherSlot", orNull(problem.otherSlot))
        .add("message", problem.message)
        .take();
}

}  // namespace

std::string renderJson(const ImageReport& report) {
    Members counts(3);
    for (Severity severity : {Severity::Error, Severity::Warning, Severity::Info}) {
        counts.add(severityName(severity), countProblems(report, severity));
    }
    const Json document = Members(7)
                              .add("schema", JsonSchemaVersion)
                              .add("file", escapeBytes(report.file))
                              .add("size", report.size)
                              .add("diskCount", report.diskCount)
                              .add("disks", arrayOf(report.disks, diskJson))
                              .add("warnings", arrayOf(report.problems, problemJson))
                              .add("counts", counts.take())
                              .take();
    // Every text in the report is ASCII already; nothing can be invalid UTF-8.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace d88info
