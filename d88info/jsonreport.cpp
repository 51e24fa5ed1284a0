/*
 * Turns a report into one JSON document, sent through a single JsonWriter to the caller's sink.
 * JsonReportWriter needs its calls in order: begin opens the top object and its `disks` array,
 * disk adds one element to it, and end closes both around the members that follow. The helpers
 * each write one part and nest by being passed to arrayOf. Values that a report does not have
 * mostly go out as null, so their keys stay in place; `hashes` and what a `more` callback adds are
 * left out instead.
 */
#include "d88info/jsonreport.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "d88info/hashesreport.h"
#include "inspection/absentdisks.h"
#include "inspection/asciitext.h"
#include "inspection/fieldnames.h"
#include "inspection/folderstate.h"
#include "inspection/jsonwriter.h"

namespace d88info {

namespace {

// Returns null for a track that was not listed, whatever its `end` holds, and for Absent and
// Capacity, which have no name in the document.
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

// The name for the `verdict` member. The empty string at the end is reached only by a value
// outside the cases above it.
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

// Shared by a planned sector and a file's `stop`, so both show an address alike. The address's
// `track` goes out under the key `slot`, as a track's own slot does.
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
    // Built on the first call and returned by reference from then on, so that a long run of
    // sectors does not build the same text again for each one.
    static const std::string doubleDensity = member(0x00);
    static const std::string singleDensity = member(0x40);
    // -1 stands for every density other than 0x00 and 0x40: a byte of 0x80, say, gets this text.
    static const std::string unknown = member(-1);
    return density == 0x00 ? doubleDensity : density == 0x40 ? singleDensity : unknown;
}

// Ten numbers of a record, its data offset and its density's name.
constexpr std::size_t SectorObjectRoom = 512;

// The object is put together in a fixed room, so a member added here or to SectorFields must still
// fit within SectorObjectRoom.
void writeSector(JsonWriter& json, const d88::SectorRecordInfo& record) {
    json.object<SectorObjectRoom>([&](NumberObject<SectorObjectRoom>& sector) {
        sector.numbers(record, SectorFields);
        // A listed record's header lies inside the file, whose positions are
        // signed 32-bit: its data offset is one too, but for a header at the
        // very end.
        sector.number("dataOffset", std::int64_t{record.offset} + d88::SectorHeaderSize);
        // This text already carries its key, quotes and colon, so it is added as it stands rather
        // than as a value under a key.
        sector.plainMember(densityMember(record.density));
    });
    json.pass();  // a track may list 65,535 of them: the document goes out as it is made
}

void writeTrack(JsonWriter& json, const DiskReport& disk, const TrackReport& track) {
    json.startObject();
    json.member("slot", track.slot)
        .member("offset", track.offset)
        .member("listing", listingEndName(track))
        .member("records", track.recordCount);
    json.key("sectors");
    // Null means that the report was made without its sectors; an empty array means that the track
    // has none. `records` gives the count in both cases.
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
    // The field `record` holds a position, written here as `offset`. Zero or more is a position; a
    // negative value means there is no record to point to, and gives null.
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
    // `stop` is an address object when the file has one, and null otherwise.
    if (file.stop) {
        json.startObject();
        json.numbers(*file.stop, AddressFields);
        json.endObject();
    } else {
        json.null();
    }
    json.key("sectors");
    // Only the sector list depends on `sectorsListed`. The damage and the marks below are written
    // either way.
    if (sectorsListed) {
        json.arrayOf(file.sectors, writePlannedSector);
    } else {
        json.null();
    }
    json.key("damage");
    json.arrayOf(file.damage, writeRecordDamage);
    json.key("marks");
    json.arrayOf(file.marks, writeRecordDamage);
    json.endObject();
}

// Writes the address and offset only, so the members are named one by one; SectorFields would add
// the count, density, status and the rest.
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

// `title` and `disk` have values only for a recognised disk, and `reason` only for one that is
// not. The members from `verdict` on are written whatever the outcome, so that a refused label can
// still be examined.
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
        // A Recognised verdict must hold a letter, since it is dereferenced here without a test.
        // Its code becomes a one-character string: 65 goes out as "A".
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
    // arrayOf hands its callback only the writer and the element, so the lambda carries
    // `sectorsListed` along.
    json.arrayOf(verdict.files, [&](JsonWriter& j, const PlannedFile& file) {
        writePlannedFile(j, file, sectorsListed);
    });
    json.member("verdict", verdictName(verdict.kind)).member("labelBytes", verdict.labelBytes);
    json.key("label");
    // The test is for a label being there, not for its having text. Its bytes are escaped first,
    // as they come from the image and may be no valid text.
    if (verdict.labelText) {
        json.value(escapeBytes(*verdict.labelText));
    } else {
        json.null();
    }
    json.member("letter", verdict.letter);
    json.key("labelTitle");
    // Title 0 means that no title was read from the label, and goes out as null rather than as a
    // number.
    if (verdict.labelTitle != 0) {
        json.value(verdict.labelTitle);
    } else {
        json.null();
    }
    json.key("nearMisses");
    json.arrayOf(verdict.nearMisses, writeNearMiss);
    json.endObject();
}

void writeDisk(JsonWriter& json, const DiskReport& disk,
               const std::function<void(JsonWriter&)>& more) {
    const std::uint8_t* name = disk.nameField.data();
    // The name ends at the first zero byte, or fills the whole field if there is none. With the
    // bytes 41 42 00 58, `name` covers the first two, while `nameHex` below shows the entire
    // field, the 58 after the zero included.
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
        // Passing after each track as well as each sector keeps the text moving when the sectors
        // are not listed.
        j.pass();
    });
    json.key("tolvcut");
    writeVerdict(json, disk.tolvcut, disk.sectorsListed);
    json.member("layout", disk.layout == Layout::OnePerSlot ? "one-per-slot" : "two-sided");
    // An empty std::function throws when called, hence the test. The callback runs while the
    // disk's object is still open, so it must write whole members, key and value, and leave
    // nothing open.
    if (more) {
        more(json);
    }
    json.endObject();
}

// The members that name a disk of the folder's end state: its index, and
// its title and disk letter as the verdict says them.
void writeSourceDiskMembers(JsonWriter& json, const SourceDisk& disk) {
    // Opens and closes no object, so that a caller can put further members beside these, as
    // writeReplacedCopy does.
    json.member("index", disk.index)
        .member("title", disk.title)
        .member("disk", std::string(1, disk.letter));
}

void writeSourceDisk(JsonWriter& json, const SourceDisk& disk) {
    json.startObject();
    writeSourceDiskMembers(json, disk);
    json.endObject();
}

// The source disk's members lie flat in this object, so `disk` is the letter here, while in
// writeFolderFile `disk` is an object.
void writeReplacedCopy(JsonWriter& json, const ReplacedCopy& copy) {
    json.startObject();
    writeSourceDiskMembers(json, copy.disk);
    json.member("bytes", copy.bytes).member("state", fileStateName(copy.state));
    json.endObject();
}

void writeFolderFile(JsonWriter& json, const FolderFile& file) {
    json.startObject();
    json.member("name", file.name);
    json.key("disk");
    writeSourceDisk(json, file.disk);
    json.member("bytes", file.bytes).member("state", fileStateName(file.state));
    json.key("damage");
    json.arrayOf(file.damage, writeRecordDamage);
    json.key("marks");
    json.arrayOf(file.marks, writeRecordDamage);
    json.key("replaced");
    json.arrayOf(file.replaced, writeReplacedCopy);
    json.key("notOn");
    json.arrayOf(file.notOn, writeSourceDisk);
    json.endObject();
}

void writeAbsentFile(JsonWriter& json, const AbsentFile& file) {
    json.startObject();
    json.member("name", file.name);
    json.key("from");
    // `from` is null when no disk is recorded as the file's source.
    if (file.heldFrom) {
        writeSourceDisk(json, *file.heldFrom);
    } else {
        json.null();
    }
    json.endObject();
}

void writeAbsentDisk(JsonWriter& json, const AbsentDisk& disk) {
    json.startObject();
    json.member("title", disk.title).member("disk", std::string(1, disk.letter));
    json.key("files");
    json.arrayOf(disk.files, writeAbsentFile);
    json.endObject();
}

void writeProblem(JsonWriter& json, const Problem& problem) {
    // The name and severity are looked up by the problem's code.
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
    json.pass();
}

}  // namespace

JsonReportWriter::JsonReportWriter(const JsonSink& sink)
    : json_(std::make_unique<JsonWriter>(sink)) {}

// Defined here because the header only declares JsonWriter, and unique_ptr needs the complete type
// to delete it.
JsonReportWriter::~JsonReportWriter() = default;

// The disk count goes out ahead of the disks, so the summary must already have it. The object and
// the array stay open for the calls to disk and end.
void JsonReportWriter::begin(const ImageSummary& summary) {
    JsonWriter& json = *json_;
    json.startObject();
    json.member("schema", JsonSchemaVersion)
        .member("file", escapeBytes(summary.file))
        .member("size", summary.size)
        .member("diskCount", summary.diskCount);
    json.key("disks");
    json.startArray();
}

void JsonReportWriter::disk(const DiskReport& disk, const std::function<void(JsonWriter&)>& more) {
    writeDisk(*json_, disk, more);
    json_->pass();
}

void JsonReportWriter::end(const FolderState* folder, const std::vector<Problem>& problems,
                           bool looksLikeD88, const ImageHashes* hashes,
                           const std::function<void(JsonWriter&)>& more) {
    JsonWriter& json = *json_;
    // Closes the `disks` array that begin opened, so no disk can be added after this.
    json.endArray();
    json.key("folder");
    if (folder != nullptr) {
        json.arrayOf(folder->files, writeFolderFile);
    } else {
        json.null();
    }
    json.key("absent");
    // The absent disks are worked out from the folder's state, so without a folder both members
    // are null; an empty array means there was a folder and nothing was absent.
    if (folder != nullptr) {
        json.arrayOf(absentDisks(*folder), writeAbsentDisk);
    } else {
        json.null();
    }
    json.key("warnings");
    json.arrayOf(problems, writeProblem);
    json.key("counts");
    json.startObject();
    // The severities are listed here, not gathered from the problems, so one that never occurred
    // still has its key.
    for (Severity severity : {Severity::Error, Severity::Warning, Severity::Info}) {
        json.keyNamed(severityName(severity)).value(countProblems(problems, severity));
    }
    json.endObject();
    json.member("looksLikeD88", looksLikeD88);
    // Without hashes the key is left out, not set to null.
    if (hashes != nullptr) {
        json.key("hashes");
        writeJsonHashes(json, *hashes);
    }
    if (more) {
        more(json);
    }
    json.endObject();
    // The document is complete once the object is closed, so this last pass is given true, unlike
    // those made on the way.
    json.pass(true);
}

// Serves for both `damage` and `marks`. The code's name comes from the same lookup as in
// writeProblem, so an entry can be matched with one under `warnings`.
void writeRecordDamage(JsonWriter& json, const RecordDamage& damage) {
    json.startObject();
    json.member("slot", damage.slot)
        .member("r", damage.r)
        .member("record", damage.record)
        .member("offset", damage.offset)
        .member("code", problemKind(damage.code).name)
        .member("what", damage.what);
    json.endObject();
}

bool JsonReportWriter::abandon() {
    return json_->abandon();
}

// Goes through the same begin, disk and end as a streamed report, so the two ways share one
// layout. It passes no hashes and no callbacks, so those members do not appear.
void writeJson(const ImageReport& report, const JsonSink& sink) {
    JsonReportWriter writer(sink);
    writer.begin(summaryOf(report));
    for (const DiskReport& disk : report.disks) {
        writer.disk(disk, {});
    }
    writer.end(report.folder ? &*report.folder : nullptr, report.problems, report.looksLikeD88);
}

// Appends each piece by its given size and so holds the whole document in memory; writeJson suits
// a large report better.
std::string renderJson(const ImageReport& report) {
    std::string document;
    writeJson(report, [&](const char* bytes, std::size_t size) { document.append(bytes, size); });
    return document;
}

}  // namespace d88info
