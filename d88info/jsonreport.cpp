#include "d88info/jsonreport.h"

#include <rapidjson/internal/itoa.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "d88info/asciitext.h"
#include "d88info/fieldnames.h"

namespace d88info {

namespace {

// The document is written as it is walked, member by member in the order the
// schema lists them, with nothing built in between, and handed on in pieces:
// a report with every sector holds hundreds of thousands of objects. The
// keys are the program's own words, letters alone, so they need no escaping.

// RapidJSON's writer, with three ways to write the program's own keys faster
// (on the protected members RapidJSON's own pretty writer builds on).
class Writer : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    using rapidjson::Writer<rapidjson::StringBuffer>::Writer;

    // `length` letters at `name`, as a key: copied between its quotes as
    // they are, without the look for bytes to escape, which for a key of a
    // few letters costs more than the copy.
    void plainKey(const char* name, std::size_t length) {
        Prefix(rapidjson::kStringType);
        char* out = os_->Push(length + 2);
        out[0] = '"';
        std::memcpy(out + 1, name, length);
        out[length + 1] = '"';
        EndValue(true);
    }

    // A whole member, `"name":value`, of the program's own making, whose
    // name and value need no escaping: copied as it is, counted as the
    // name and the value it is.
    void plainMember(const std::string& member) {
        Prefix(rapidjson::kStringType);
        std::memcpy(os_->Push(member.size()), member.data(), member.size());
        ++level_stack_.template Top<Level>()->valueCount;
    }

    // A member whose name, `length` letters, is kept at the start of a field
    // of `Space` bytes, and whose value is `number`: what plainKey and Int
    // write, in one step. Each record of a track is ten of them, and this
    // halves the time the writer takes for it: one move for the name, the
    // digits by RapidJSON's own routine straight into place, and the
    // writer's count of the object's names and values kept as Int keeps it.
    template <std::size_t Space, typename Number>
    void numberMember(const char (&name)[Space], std::size_t length, Number number) {
        static_assert(std::is_same_v<Number, std::int32_t> || std::is_same_v<Number, std::int64_t>,
                      "a number RapidJSON writes as Int or Int64");
        // "-2147483648", "-9223372036854775808"
        constexpr std::size_t MaxDigits = sizeof(Number) == 4 ? 11 : 20;
        constexpr std::size_t Room = Space + 3 + MaxDigits;
        Prefix(rapidjson::kStringType);
        char* out = os_->Push(Room);
        out[0] = '"';
        std::memcpy(out + 1, name, Space);
        out[length + 1] = '"';
        out[length + 2] = ':';
        const char* end =
            sizeof(Number) == 4
                ? rapidjson::internal::i32toa(static_cast<std::int32_t>(number), out + length + 3)
                : rapidjson::internal::i64toa(number, out + length + 3);
        os_->Pop(static_cast<std::size_t>(out + Room - end));
        // Prefix counted the name; the value counts as one more.
        ++level_stack_.template Top<Level>()->valueCount;
    }
};

// A member whose value is a number field of an `Object`. Objects of one kind
// that come by the thousand (the records) are written from a table of them:
// a loop over the table takes half the time of the same members written out
// one after another, whose code no longer fits the processor's caches.
// Keys written by numberMember are at most this long; each is kept in a
// field of this size, so that it is copied in one fixed move.
constexpr std::size_t KeySpace = 16;

template <typename Object>
struct NumberField {
    template <std::size_t Size>
    constexpr NumberField(const char (&name)[Size], std::int32_t Object::*member)
        : key{}, length(Size - 1), value(member) {
        static_assert(Size - 1 <= KeySpace, "a key longer than its room");
        for (std::size_t i = 0; i + 1 < Size; ++i) {
            key[i] = name[i];
        }
    }

    char key[KeySpace];
    std::size_t length;
    std::int32_t Object::*value;
};

class JsonWriter {
public:
    explicit JsonWriter(const JsonSink& sink) : writer_(buffer_), sink_(sink) {}

    template <std::size_t Size>
    JsonWriter& key(const char (&name)[Size]) {
        writer_.plainKey(name, Size - 1);
        return *this;
    }
    // A key from one of the program's tables.
    JsonWriter& keyNamed(const char* name) {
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
    // A whole member of the program's own making (densityMember).
    JsonWriter& plainMember(const std::string& member) {
        writer_.plainMember(member);
        return *this;
    }

    template <std::size_t Size, typename Value>
    JsonWriter& member(const char (&name)[Size], const Value& v) {
        key(name).value(v);
        return *this;
    }

    // A member of a number, named by a key of at most KeySpace letters.
    template <std::size_t Size, typename Number>
    JsonWriter& number(const char (&name)[Size], Number value) {
        static_assert(Size - 1 <= KeySpace, "a key longer than its room");
        char field[KeySpace] = {};
        std::memcpy(field, name, Size - 1);
        writer_.numberMember(field, Size - 1, value);
        return *this;
    }

    // The members of `fields`, from `object`, in the table's order.
    template <typename Object, std::size_t Count>
    JsonWriter& numbers(const Object& object, const NumberField<Object> (&fields)[Count]) {
        for (const NumberField<Object>& field : fields) {
            writer_.numberMember(field.key, field.length, object.*field.value);
        }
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

    // Hands what is written so far to the sink, once there is enough of it
    // to be worth a call; `last` hands on the rest.
    void pass(bool last = false) {
        if (last || buffer_.GetSize() >= PieceSize) {
            sink_(buffer_.GetString(), buffer_.GetSize());
            buffer_.Clear();
            handedOn_ = true;
        }
    }

    // Whether any of the document has gone to the sink.
    bool handedOn() const { return handedOn_; }

private:
    static constexpr std::size_t PieceSize = 1 << 16;

    rapidjson::StringBuffer buffer_;
    Writer writer_;
    const JsonSink& sink_;
    bool handedOn_ = false;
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

// clang-format off
constexpr NumberField<d88::SectorRecordInfo> SectorFields[] = {
    {"c",       &d88::SectorRecordInfo::c},
    {"h",       &d88::SectorRecordInfo::h},
    {"r",       &d88::SectorRecordInfo::r},
    {"n",       &d88::SectorRecordInfo::n},
    {"count",   &d88::SectorRecordInfo::sectorCount},
    {"density", &d88::SectorRecordInfo::density},
    {"deleted", &d88::SectorRecordInfo::deletedMark},
    {"status",  &d88::SectorRecordInfo::status},
    {"size",    &d88::SectorRecordInfo::dataSize},
    {"offset",  &d88::SectorRecordInfo::offset},
};

constexpr NumberField<d88::SectorAddress> AddressFields[] = {
    {"slot", &d88::SectorAddress::track},
    {"c",    &d88::SectorAddress::c},
    {"h",    &d88::SectorAddress::h},
    {"r",    &d88::SectorAddress::r},
    {"n",    &d88::SectorAddress::n},
};
// clang-format on

// `"densityName":"..."` for a density byte: one of three members, made once.
const std::string& densityMember(int density) {
    const auto member = [](int byte) {
        return std::string("\"densityName\":\"") + densityName(byte) + "\"";
    };
    static const std::string doubleDensity = member(0x00);
    static const std::string singleDensity = member(0x40);
    static const std::string unknown = member(-1);
    return density == 0x00 ? doubleDensity : density == 0x40 ? singleDensity : unknown;
}

void writeSector(JsonWriter& json, const d88::SectorRecordInfo& record) {
    json.startObject();
    json.numbers(record, SectorFields);
    // A listed record's header lies inside the file, whose positions are
    // signed 32-bit: its data offset is one too, but for a header at the
    // very end.
    const std::int64_t dataOffset = std::int64_t{record.offset} + d88::SectorHeaderSize;
    if (dataOffset <= std::numeric_limits<std::int32_t>::max()) {
        json.number("dataOffset", static_cast<std::int32_t>(dataOffset));
    } else {
        json.number("dataOffset", dataOffset);
    }
    json.plainMember(densityMember(record.density));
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

void writePlannedSector(JsonWriter& json, const PlannedSector& sector) {
    json.startObject();
    json.numbers(sector.address, AddressFields);
    json.member("bytes", sector.bytes);
    json.key("offset");
    if (sector.record >= 0) {
        json.value(sector.record);
    } else {
        json.null();
    }
    json.endObject();
}

void writeDamage(JsonWriter& json, const RecordDamage& damage) {
    json.startObject();
    json.member("slot", damage.slot)
        .member("r", damage.r)
        .member("record", damage.record)
        .member("offset", damage.offset)
        .member("code", problemKind(damage.code).name);
    json.endObject();
}

void writePlannedFile(JsonWriter& json, const PlannedFile& file, bool sectorsListed) {
    json.startObject();
    json.member("name", file.name).member("bytes", file.bytes).member("expected", file.expected);
    json.key("stop");
    if (file.stop) {
        json.startObject();
        json.numbers(*file.stop, AddressFields);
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
    json.key("damage");
    json.arrayOf(file.damage, writeDamage);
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
    json.arrayOf(disk.tracks, [&](JsonWriter& j, const TrackReport& track) {
        writeTrack(j, disk, track);
        j.pass();
    });
    json.key("tolvcut");
    writeVerdict(json, disk.tolvcut, disk.sectorsListed);
    json.member("layout", disk.layout == Layout::OnePerSlot ? "one-per-slot" : "two-sided");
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

class JsonReportWriter::Document {
public:
    explicit Document(const JsonSink& sink) : json(sink) {}
    JsonWriter json;
};

JsonReportWriter::JsonReportWriter(const JsonSink& sink)
    : document_(std::make_unique<Document>(sink)) {}

JsonReportWriter::~JsonReportWriter() = default;

void JsonReportWriter::begin(const ImageSummary& summary) {
    JsonWriter& json = document_->json;
    json.startObject();
    json.member("schema", JsonSchemaVersion)
        .member("file", escapeBytes(summary.file))
        .member("size", summary.size)
        .member("diskCount", summary.diskCount);
    json.key("disks");
    json.startArray();
}

void JsonReportWriter::disk(const DiskReport& disk) {
    writeDisk(document_->json, disk);
    document_->json.pass();
}

void JsonReportWriter::end(const std::vector<Problem>& problems, bool looksLikeD88) {
    JsonWriter& json = document_->json;
    json.endArray();
    json.key("warnings");
    json.arrayOf(problems, writeProblem);
    json.key("counts");
    json.startObject();
    for (Severity severity : {Severity::Error, Severity::Warning, Severity::Info}) {
        json.keyNamed(severityName(severity)).value(countProblems(problems, severity));
    }
    json.endObject();
    json.member("looksLikeD88", looksLikeD88);
    json.endObject();
    json.pass(true);
}

bool JsonReportWriter::abandon() {
    JsonWriter& json = document_->json;
    if (json.handedOn()) {
        json.pass(true);
    }
    return json.handedOn();
}

void writeJson(const ImageReport& report, const JsonSink& sink) {
    JsonReportWriter writer(sink);
    writer.begin(summaryOf(report));
    for (const DiskReport& disk : report.disks) {
        writer.disk(disk);
    }
    writer.end(report.problems, report.looksLikeD88);
}

std::string renderJson(const ImageReport& report) {
    std::string document;
    writeJson(report, [&](const char* bytes, std::size_t size) { document.append(bytes, size); });
    return document;
}

}  // namespace d88info
