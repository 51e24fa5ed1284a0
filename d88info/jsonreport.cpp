#include "d88info/jsonreport.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "d88info/asciitext.h"
#include "d88info/fieldnames.h"

namespace d88info {

namespace {

// The document is written as it is walked, member by member in the order the
// schema lists them, with nothing built in between: a report with every
// sector holds hundreds of thousands of objects.
class JsonWriter {
public:
    explicit JsonWriter(rapidjson::StringBuffer& buffer) : writer_(buffer) {}

    JsonWriter& key(const char* name) {
        writer_.Key(name, static_cast<rapidjson::SizeType>(std::strlen(name)));
        return *this;
    }

    void value(bool flag) { writer_.Bool(flag); }
    template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
    void value(Number number) {
        if constexpr (std::is_signed_v<Number>) {
            if constexpr (sizeof(Number) <= sizeof(std::int32_t)) {
                writer_.Int(number);
            } else {
                writer_.Int64(number);
            }
        } else if constexpr (sizeof(Number) <= sizeof(std::uint32_t)) {
            writer_.Uint(number);
        } else {
            writer_.Uint64(number);
        }
    }
    void value(const std::string& text) {
        writer_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
    // A name from one of the program's tables, or null when it has none.
    void value(const char* text) {
        if (text == nullptr) {
            null();
        } else {
            writer_.String(text, static_cast<rapidjson::SizeType>(std::strlen(text)));
        }
    }
    template <typename Value>
    void value(const std::optional<Value>& optional) {
        if (optional.has_value()) {
            value(*optional);
        } else {
            null();
        }
    }
    void null() { writer_.Null(); }

    template <typename Value>
    JsonWriter& member(const char* name, const Value& v) {
        key(name).value(v);
        return *this;
    }

    void startObject() { writer_.StartObject(); }
    void endObject() { writer_.EndObject(); }
    void startArray() { writer_.StartArray(); }
    void endArray() { writer_.EndArray(); }

    // An array of `items`, each written by `write`.
    template <typename Item, typename Write>
    void arrayOf(const std::vector<Item>& items, Write write) {
        startArray();
        for (const Item& item : items) {
            write(*this, item);
        }
        endArray();
    }

private:
    rapidjson::Writer<rapidjson::StringBuffer> writer_;
};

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

void writeSector(JsonWriter& json, const d88::SectorRecordInfo& record) {
    json.startObject();
    json.member("c", record.c)
        .member("h", record.h)
        .member("r", record.r)
        .member("n", record.n)
        .member("count", record.sectorCount)
        .member("density", record.density)
        .member("deleted", record.deletedMark)
        .member("status", record.status)
        .member("size", record.dataSize)
        .member("offset", record.offset);
    json.endObject();
}

void writeTrack(JsonWriter& json, const DiskReport& disk, const TrackReport& track) {
    json.startObject();
    json.member("slot", track.slot)
        .member("offset", track.offset)
        .member("listing", listingEndName(track))
        .member("records", track.recordCount);
    json.key("sectors");
    if (disk.sectorsListed) {
        json.arrayOf(track.records, writeSector);
    } else {
        json.null();
    }
    json.endObject();
}

void writeAddressMembers(JsonWriter& json, const d88::SectorAddress& address) {
    json.member("slot", address.track)
        .member("c", address.c)
        .member("h", address.h)
        .member("r", address.r)
        .member("n", address.n);
}

void writePlannedSector(JsonWriter& json, const PlannedSector& sector) {
    json.startObject();
    writeAddressMembers(json, sector.address);
    json.member("bytes", sector.bytes);
    json.key("offset");
    if (sector.record >= 0) {
        json.value(sector.record);
    } else {
        json.null();
    }
    json.endObject();
}

void writePlannedFile(JsonWriter& json, const PlannedFile& file, bool sectorsListed) {
    json.startObject();
    json.member("name", file.name).member("bytes", file.bytes).member("expected", file.expected);
    json.key("stop");
    if (file.stop) {
        json.startObject();
        writeAddressMembers(json, *file.stop);
        json.endObject();
    } else {
        json.null();
    }
    json.key("sectors");
    if (sectorsListed) {
        json.arrayOf(file.sectors, writePlannedSector);
    } else {
        json.null();
    }
    json.endObject();
}

void writeNearMiss(JsonWriter& json, const NearMiss& miss) {
    json.startObject();
    json.member("record", miss.record)
        .member("c", miss.fields.c)
        .member("h", miss.fields.h)
        .member("r", miss.fields.r)
        .member("n", miss.fields.n)
        .member("offset", miss.fields.offset);
    json.endObject();
}

void writeVerdict(JsonWriter& json, const Verdict& verdict, bool sectorsListed) {
    const bool recognised = verdict.kind == VerdictKind::Recognised;
    json.startObject();
    json.member("recognised", recognised);
    json.key("title");
    if (recognised) {
        json.value(verdict.title);
    } else {
        json.null();
    }
    json.key("disk");
    if (recognised) {
        json.value(std::string(1, static_cast<char>(*verdict.letter)));
    } else {
        json.null();
    }
    json.key("reason");
    if (recognised) {
        json.null();
    } else {
        json.value(verdict.reason);
    }
    json.key("files");
    json.arrayOf(verdict.files, [&](JsonWriter& j, const PlannedFile& file) {
        writePlannedFile(j, file, sectorsListed);
    });
    json.member("verdict", verdictName(verdict.kind)).member("labelBytes", verdict.labelBytes);
    json.key("label");
    if (verdict.labelText) {
        json.value(escapeBytes(*verdict.labelText));
    } else {
        json.null();
    }
    json.member("letter", verdict.letter);
    json.key("labelTitle");
    if (verdict.labelTitle != 0) {
        json.value(verdict.labelTitle);
    } else {
        json.null();
    }
    json.key("nearMisses");
    json.arrayOf(verdict.nearMisses, writeNearMiss);
    json.endObject();
}

void writeDisk(JsonWriter& json, const DiskReport& disk) {
    const std::uint8_t* name = disk.nameField.data();
    const auto nameLength = static_cast<std::size_t>(
        std::find(disk.nameField.begin(), disk.nameField.end(), 0) - disk.nameField.begin());
    json.startObject();
    json.member("index", disk.index)
        .member("offset", disk.offset)
        .member("sizeField", disk.sizeField)
        .member("bytesPresent", disk.bytesPresent)
        .member("name", escapeBytes(name, nameLength))
        .member("nameHex", hexBytes(name, disk.nameField.size()))
        .member("writeProtect", disk.writeProtect)
        .member("media", disk.media)
        .member("mediaName", mediaName(disk.media))
        .member("trackCount", disk.tracks.size())
        .member("sectorCount", disk.sectorCount);
    json.key("tracks");
    json.arrayOf(disk.tracks,
                 [&](JsonWriter& j, const TrackReport& track) { writeTrack(j, disk, track); });
    json.key("tolvcut");
    writeVerdict(json, disk.tolvcut, disk.sectorsListed);
    json.endObject();
}

void writeProblem(JsonWriter& json, const Problem& problem) {
    const ProblemKind& kind = problemKind(problem.code);
    json.startObject();
    json.member("code", kind.name)
        .member("severity", severityName(kind.severity))
        .member("disk", problem.disk)
        .member("slot", problem.slot)
        .member("record", problem.record)
        .member("offset", problem.offset)
        .member("otherSlot", problem.otherSlot)
        .member("message", problem.message);
    json.endObject();
}

}  // namespace

std::string renderJson(const ImageReport& report) {
    rapidjson::StringBuffer buffer;
    JsonWriter json(buffer);
    json.startObject();
    json.member("schema", JsonSchemaVersion)
        .member("file", escapeBytes(report.file))
        .member("size", report.size)
        .member("diskCount", report.diskCount);
    json.key("disks");
    json.arrayOf(report.disks, writeDisk);
    json.key("warnings");
    json.arrayOf(report.problems, writeProblem);
    json.key("counts");
    json.startObject();
    for (Severity severity : {Severity::Error, Severity::Warning, Severity::Info}) {
        json.member(severityName(severity), countProblems(report, severity));
    }
    json.endObject();
    json.endObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace d88info
