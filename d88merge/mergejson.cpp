/*
 * Turns a finished MergeReport into one JSON string: renderMergeJson writes the inputs, hands each
 * disk to writeDisk, and ends with the totals, the hash and any catalogue matches. Nothing is
 * gathered first: the members go through one JsonWriter whose sink appends to a local string, so
 * the order of the calls is the order of the document. The helpers write into whichever object or
 * array the caller has open, and a key must be followed at once by its value.
 */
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

// A member whose value is the array of the names of `inputs`.
template <std::size_t Size>
JsonWriter& writeInputs(JsonWriter& json, const char (&name)[Size],
                        const std::vector<std::size_t>& inputs) {
    json.key(name);
    // Indices become names here, so {0, 2} is written as ["A", "C"].
    json.arrayOf(inputs, [](JsonWriter& j, std::size_t input) { j.value(inputName(input)); });
    // Returned so that the caller can chain further members after the array, as writeDisk does
    // with namesDiffer.
    return json;
}

// The record's address as members of the object it places.
void writeAddress(JsonWriter& json, const RecordAddress& at) {
    // No object is opened here: the five members lie flat beside the caller's own, such as from
    // and base in a replaced entry.
    json.member("slot", at.slot)
        .member("c", at.c)
        .member("h", at.h)
        .member("r", at.r)
        .member("n", at.n);
}

// What tolvcut cuts from the merged disk, or null where it does not
// recognise it.
void writeCutFiles(JsonWriter& json, const DiskMerge& disk) {
    json.key("tolvcut");
    // The key is out already, so a value must follow before returning. Null also tells an
    // unrecognised disk from a recognised one whose files array is empty.
    if (!disk.recognised) {
        json.null();
        return;
    }
    json.startObject();
    json.member("disk", disk.label);
    json.key("files");
    json.objectsOf(disk.files, [](JsonWriter& j, const MergedFile& file) {
        // damage and stop are written even when empty, so each file object has the same members.
        j.member("name", file.name)
            .member("bytes", file.bytes)
            .member("expected", file.expected)
            .member("clean", file.clean)
            .member("damage", file.damage)
            .member("stop", file.stop);
        j.key("fromOthers");
        j.objectsOf(file.fromOthers, [](JsonWriter& k, const FileSector& sector) {
            k.member("slot", sector.slot)
                .member("r", sector.r)
                .member("from", inputName(sector.from));
        });
    });
    json.endObject();
}

void writeDisk(JsonWriter& json, const DiskMerge& disk) {
    json.startObject();
    json.member("index", disk.index);
    // A name that fills the whole array has no zero byte; find then gives the array's end and all
    // of it is the name. A leading zero gives an empty name.
    const auto end = std::find(disk.name.begin(), disk.name.end(), 0);
    json.member("name", d88info::escapeBytes(disk.name.data(),
                                             static_cast<std::size_t>(end - disk.name.begin())));
    writeInputs(json, "holders", disk.holders)
        .member("namesDiffer", disk.namesDiffer)
        .member("records", disk.records);
    // Keyed by the inputs' names, from the first input on.
    json.key("recordsFrom");
    json.startObject();
    // Inputs that gave no record are written too, unlike in the text: {120, 0, 8} becomes A 120, B
    // 0, C 8.
    for (std::size_t i = 0; i < disk.recordsFrom.size(); ++i) {
        json.keyNamed(inputName(i).c_str()).value(disk.recordsFrom[i]);
    }
    json.endObject();
    json.key("replaced");
    json.objectsOf(disk.replaced, [](JsonWriter& j, const Replacement& replaced) {
        writeAddress(j, replaced.address);
        j.member("from", inputName(replaced.from))
            .member("base", inputName(replaced.base))
            .member("why", replaced.why);
    });
    json.key("conflicts");
    json.objectsOf(disk.conflicts, [](JsonWriter& j, const Conflict& conflict) {
        writeAddress(j, conflict.address);
        writeInputs(j, "inputs", conflict.inputs).member("kept", inputName(conflict.kept));
    });
    json.key("damaged");
    json.objectsOf(disk.damaged, [](JsonWriter& j, const StillDamaged& damaged) {
        writeAddress(j, damaged.address);
        j.key("copies");
        j.objectsOf(damaged.copies, [](JsonWriter& k, const CopyDamage& copy) {
            k.member("input", inputName(copy.input)).member("damage", std::string(copy.what));
        });
        j.member("kept", inputName(damaged.kept)).member("majority", damaged.majority);
    });
    json.key("partialTracks");
    json.objectsOf(disk.partialTracks, [](JsonWriter& j, const PartialTrack& track) {
        j.member("slot", track.slot);
        writeInputs(j, "inputs", track.holders).member("base", inputName(track.base));
    });
    json.key("partialRecords");
    json.objectsOf(disk.partialRecords, [](JsonWriter& j, const PartialRecord& record) {
        writeAddress(j, record.address);
        writeInputs(j, "inputs", record.holders).member("from", inputName(record.from));
    });
    json.key("leftOut");
    json.objectsOf(disk.leftOut, [](JsonWriter& j, const LeftOut& track) {
        j.member("slot", track.slot).member("records", track.records);
    });
    // Above 0, the lists of records above are incomplete, and a script must not take their lengths
    // for totals.
    json.member("unlisted", disk.unlisted);
    json.member("notJudged", disk.notJudged);
    writeCutFiles(json, disk);
    json.endObject();
}

}  // namespace

std::string renderMergeJson(const MergeReport& report) {
    std::string document;
    // The sink holds a reference to document, which must therefore outlive the writer that calls
    // it.
    const JsonSink sink = [&](const char* bytes, std::size_t size) {
        document.append(bytes, size);
    };
    JsonWriter json(sink);
    json.startObject();
    json.member("mergeSchema", MergeSchema);
    // Every text in the document is ASCII already: the paths are escaped.
    json.member("output", d88info::escapeBytes(report.output));
    json.key("inputs");
    // The callback gets no index, so it is worked out from the element's address. That holds only
    // while input refers to the element inside report.inputs and not to a copy; the third element
    // gives 2, hence "C".
    json.objectsOf(report.inputs, [&](JsonWriter& j, const InputSummary& input) {
        // The input's name is its place on the command line.
        const auto i = static_cast<std::size_t>(&input - report.inputs.data());
        // unreadFrom is written even when unreadBytes is 0, and has a meaning only when it is not.
        j.member("name", inputName(i))
            .member("file", d88info::escapeBytes(input.path))
            .member("diskCount", input.diskCount)
            .member("unreadFrom", input.unreadFrom)
            .member("unreadBytes", input.unreadBytes);
    });
    json.member("diskCountsDiffer", report.diskCountsDiffer);
    json.key("disks");
    // writeDisk opens and closes its own object, hence arrayOf here and not objectsOf as for the
    // other lists.
    json.arrayOf(report.disks, writeDisk);
    // clean is worked out from the five counts written before it; differing disk counts or names
    // do not affect it.
    json.member("damagedRecords", report.damagedRecords)
        .member("conflicts", report.conflicts)
        .member("damagedFiles", report.damagedFiles)
        .member("leftOut", report.leftOut)
        .member("unreadInputs", report.unreadInputs)
        .member("clean", report.clean());
    json.key("sha1");
    if (report.sha1.empty()) {
        json.null();
    } else {
        json.value(report.sha1);
    }
    // The member is absent when no catalogue was consulted, and an empty array when one was and
    // nothing matched.
    if (report.matched) {
        json.key("matches");
        json.objectsOf(report.matches, [](JsonWriter& j, const MergeMatch& found) {
            j.key("disk");
            // A negative disk stands for the whole image and is written as null, so that no script
            // takes -1 for a disk's index.
            if (found.disk < 0) {
                j.null();
            } else {
                j.value(found.disk);
            }
            j.member("match", found.same ? "same" : "differs")
                .member("list", d88info::escapeBytes(found.list))
                .member("entry", d88info::escapeBytes(found.entry))
                .member("description", d88info::escapeBytes(found.description))
                .member("rom", d88info::escapeBytes(found.rom));
        });
    }
    json.endObject();
    json.pass(true);
    return document + "\n";
}

}  // namespace d88merge
