#include "d88info/comparisonjson.h"

#include "d88info/jsonreport.h"
#include "inspection/asciitext.h"
#include "inspection/jsonwriter.h"

namespace d88info {

namespace {

// These strings are values in the document, so renaming one changes what its readers must match.
// With no default case, a compiler can warn when a new kind lacks a name.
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
    // Reached only by a value that is none of the enumerators.
    return "";
}

const char* takeName(Take take) {
    switch (take) {
        case Take::Same:
            return "same";
        case Take::A:
            return "A";
        case Take::B:
            return "B";
        case Take::Neither:
            return "neither";
    }
    return "";
}

// The document is written as it is walked, member by member in the order
// the schema lists them.
void writeDifference(JsonWriter& json, const Difference& d) {
    const bool wholeTrack = isWholeTrack(d.kind);
    const auto address = [wholeTrack](std::int32_t value) {
        return wholeTrack ? std::optional<std::int32_t>() : std::optional<std::int32_t>(value);
    };
    json.startObject();
    json.member("slot", d.at.slot)
        .member("c", address(d.at.c))
        .member("h", address(d.at.h))
        .member("r", address(d.at.r))
        .member("n", address(d.at.n))
        .member("what", differenceName(d.kind));
    json.endObject();
}

void writeFile(JsonWriter& json, const FileComparison& file) {
    json.startObject();
    json.member("name", file.name)
        .member("same", file.same)
        .member("bytesA", file.bytes(Side::A))
        .member("bytesB", file.bytes(Side::B));
    // Each side's damage as the planned file's `damage` of the inspection's
    // document.
    json.key("damageA");
    json.arrayOf(file.damage(Side::A), writeRecordDamage);
    json.key("damageB");
    json.arrayOf(file.damage(Side::B), writeRecordDamage);
    json.member("take", takeName(takeFrom(file)));
    json.member("bothDamaged", bothDamaged(file));
    json.endObject();
}

// What tolvcut recognises one side's disk as: {title, disk}, or null where
// it does not (or the side has no disk of this index).
void writeRecognised(JsonWriter& json, const char* key, const DiskReport* disk) {
    json.keyNamed(key);
    // The order of the tests matters: the pointer is checked before it is read, and the letter
    // must be present before it is dereferenced below.
    if (disk == nullptr || disk->tolvcut.kind != VerdictKind::Recognised || !disk->tolvcut.letter) {
        json.null();
        return;
    }
    json.startObject();
    json.member("title", disk->tolvcut.title)
        .member("disk", std::string(1, static_cast<char>(*disk->tolvcut.letter)));
    json.endObject();
}

// The bytes after the chains differ: an entry of no slot and no address,
// the last of the last disk pair's.
void writeTrailingBytes(JsonWriter& json) {
    json.startObject();
    // The same keys in the same order as writeDifference, so entries of the array share one shape.
    for (const char* name : {"slot", "c", "h", "r", "n"}) {
        json.keyNamed(name).null();
    }
    json.member("what", "trailing-bytes");
    json.endObject();
}

}  // namespace

ComparisonJsonWriter::ComparisonJsonWriter(const JsonSink& sink)
    : json_(std::make_unique<JsonWriter>(sink)) {}

// Deleting through the unique_ptr needs the complete JsonWriter, which this file includes.
ComparisonJsonWriter::~ComparisonJsonWriter() = default;

void ComparisonJsonWriter::begin(const ImageSummary& a, const ImageSummary& b) {
    JsonWriter& json = *json_;
    json.startObject();
    json.member("compareSchema", CompareSchemaVersion);
    // Every text in the document is ASCII already: the paths are escaped.
    json.key("compare");
    json.startArray();
    json.value(escapeBytes(a.file));
    json.value(escapeBytes(b.file));
    json.endArray();
    json.key("diskCounts");
    json.startArray();
    json.value(a.diskCount);
    json.value(b.diskCount);
    json.endArray();
    json.key("disks");
    json.startArray();
}

void ComparisonJsonWriter::disk(const DiskComparison& disk, bool trailingBytesDiffer) {
    JsonWriter& json = *json_;
    json.startObject();
    json.member("index", disk.index);
    writeRecognised(json, "tolvcutA", disk.diskA);
    writeRecognised(json, "tolvcutB", disk.diskB);
    json.key("differences");
    json.startArray();
    for (const Difference& difference : disk.differences) {
        writeDifference(json, difference);
    }
    if (trailingBytesDiffer) {
        writeTrailingBytes(json);
    }
    json.endArray();
    // Only where the list of differences is cut short: every document of
    // two images that differ in fewer records reads as it always has.
    if (disk.unlisted > 0) {
        json.member("unlisted", disk.unlisted);
    }
    json.key("files");
    json.arrayOf(disk.files, writeFile);
    json.endObject();
    json.pass();
}

// The verdict comes after the disks because a caller going pair by pair knows it only once the
// last is compared.
void ComparisonJsonWriter::end(bool identical) {
    JsonWriter& json = *json_;
    json.endArray();
    json.member("identical", identical);
    json.endObject();
    json.pass(true);
}

bool ComparisonJsonWriter::abandon() {
    return json_->abandon();
}

std::string renderComparisonJson(const ImageComparison& comparison) {
    std::string document;
    // The sink appends to the local string by reference, so the string is declared before the
    // writer and outlives it.
    const JsonSink sink = [&](const char* bytes, std::size_t size) {
        document.append(bytes, size);
    };
    ComparisonJsonWriter writer(sink);
    writer.begin(summaryOf(*comparison.a), summaryOf(*comparison.b));
    for (const DiskComparison& disk : comparison.disks) {
        // The last pair is found by its address, which works only while the loop variable is a
        // reference into the vector; a copy would never match.
        writer.disk(disk, comparison.trailing.differs() && &disk == &comparison.disks.back());
    }
    writer.end(comparison.identical);
    return document;
}

}  // namespace d88info
