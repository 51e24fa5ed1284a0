#include "d88merge/mergejson.h"

#include <algorithm>

#include "inspection/asciitext.h"
#include "inspection/jsonwriter.h"

namespace d88merge {

namespace {

using d88info::JsonSink;
using d88info::JsonWriter;
using d88info::RecordAddress;

constexpr int MergeSchema = 1;

// The document is written as it is walked, member by member in the order
// the schema lists them.
void writeInputs(JsonWriter& json, const std::vector<std::size_t>& inputs) {
    json.arrayOf(inputs, [](JsonWriter& j, std::size_t input) { j.value(inputName(input)); });
}

// The record's address as members of the object it places.
void writeAddress(JsonWriter& json, const RecordAddress& at) {
    json.member("slot", at.slot)
        .member("c", at.c)
        .member("h", at.h)
        .member("r", at.r)
        .member("n", at.n);
}

void writeFileSector(JsonWriter& json, const FileSector& sector) {
    json.startObject();
    json.member("slot", sector.slot).member("r", sector.r).member("from", inputName(sector.from));
    json.endObject();
}

void writeFile(JsonWriter& json, const MergedFile& file) {
    json.startObject();
    json.member("name", file.name)
        .member("bytes", file.bytes)
        .member("expected", file.expected)
        .member("clean", file.clean)
        .member("damage", file.damage)
        .member("stop", file.stop);
    json.key("fromOthers");
    json.arrayOf(file.fromOthers, writeFileSector);
    json.endObject();
}

// What tolvcut cuts from the merged disk, or null where it does not
// recognise it.
void writeCutFiles(JsonWriter& json, const DiskMerge& disk) {
    json.key("tolvcut");
    if (!disk.recognised) {
        json.null();
        return;
    }
    json.startObject();
    json.member("disk", disk.label);
    json.key("files");
    json.arrayOf(disk.files, writeFile);
    json.endObject();
}

void writeReplacement(JsonWriter& json, const Replacement& replaced) {
    json.startObject();
    writeAddress(json, replaced.address);
    json.member("from", inputName(replaced.from))
        .member("base", inputName(replaced.base))
        .member("why", replaced.why);
    json.endObject();
}

void writeConflict(JsonWriter& json, const Conflict& conflict) {
    json.startObject();
    writeAddress(json, conflict.address);
    json.key("inputs");
    writeInputs(json, conflict.inputs);
    json.member("kept", inputName(conflict.kept));
    json.endObject();
}

void writeCopyDamage(JsonWriter& json, const CopyDamage& copy) {
    json.startObject();
    json.member("input", inputName(copy.input)).member("damage", copy.what);
    json.endObject();
}

void writeStillDamaged(JsonWriter& json, const StillDamaged& damaged) {
    json.startObject();
    writeAddress(json, damaged.address);
    json.key("copies");
    json.arrayOf(damaged.copies, writeCopyDamage);
    json.member("kept", inputName(damaged.kept)).member("majority", damaged.majority);
    json.endObject();
}

void writePartialTrack(JsonWriter& json, const PartialTrack& track) {
    json.startObject();
    json.member("slot", track.slot);
    json.key("inputs");
    writeInputs(json, track.holders);
    json.member("base", inputName(track.base));
    json.endObject();
}

void writePartialRecord(JsonWriter& json, const PartialRecord& record) {
    json.startObject();
    writeAddress(json, record.address);
    json.key("inputs");
    writeInputs(json, record.holders);
    json.member("from", inputName(record.from));
    json.endObject();
}

void writeLeftOut(JsonWriter& json, const LeftOut& track) {
    json.startObject();
    json.member("slot", track.slot).member("records", track.records);
    json.endObject();
}

void writeDisk(JsonWriter& json, const DiskMerge& disk) {
    json.startObject();
    json.member("index", disk.index);
    const auto end = std::find(disk.name.begin(), disk.name.end(), 0);
    json.member("name", d88info::escapeBytes(disk.name.data(),
                                             static_cast<std::size_t>(end - disk.name.begin())));
    json.key("holders");
    writeInputs(json, disk.holders);
    json.member("namesDiffer", disk.namesDiffer).member("records", disk.records);
    // Keyed by the inputs' names, from the first input on.
    json.key("recordsFrom");
    json.startObject();
    for (std::size_t i = 0; i < disk.recordsFrom.size(); ++i) {
        json.keyNamed(inputName(i).c_str()).value(disk.recordsFrom[i]);
    }
    json.endObject();
    json.key("replaced");
    json.arrayOf(disk.replaced, writeReplacement);
    json.key("conflicts");
    json.arrayOf(disk.conflicts, writeConflict);
    json.key("damaged");
    json.arrayOf(disk.damaged, writeStillDamaged);
    json.key("partialTracks");
    json.arrayOf(disk.partialTracks, writePartialTrack);
    json.key("partialRecords");
    json.arrayOf(disk.partialRecords, writePartialRecord);
    json.key("leftOut");
    json.arrayOf(disk.leftOut, writeLeftOut);
    writeCutFiles(json, disk);
    json.endObject();
}

}  // namespace

std::string renderMergeJson(const MergeReport& report) {
    std::string document;
    const JsonSink sink = [&](const char* bytes, std::size_t size) {
        document.append(bytes, size);
    };
    JsonWriter json(sink);
    json.startObject();
    json.member("mergeSchema", MergeSchema);
    // Every text in the document is ASCII already: the paths are escaped.
    json.member("output", d88info::escapeBytes(report.output));
    json.key("inputs");
    json.startArray();
    for (std::size_t i = 0; i < report.inputs.size(); ++i) {
        // The input's name is its place on the command line.
        json.startObject();
        json.member("name", inputName(i))
            .member("file", d88info::escapeBytes(report.inputs[i].path))
            .member("diskCount", report.inputs[i].diskCount);
        json.endObject();
    }
    json.endArray();
    json.member("diskCountsDiffer", report.diskCountsDiffer);
    json.key("disks");
    json.arrayOf(report.disks, writeDisk);
    json.member("damagedRecords", report.damagedRecords)
        .member("conflicts", report.conflicts)
        .member("damagedFiles", report.damagedFiles)
        .member("leftOut", report.leftOut)
        .member("clean", report.clean());
    json.endObject();
    json.pass(true);
    return document + "\n";
}

}  // namespace d88merge
