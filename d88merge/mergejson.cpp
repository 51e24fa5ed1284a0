#include "d88merge/mergejson.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

#include "inspection/asciitext.h"

namespace d88merge {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr int MergeSchema = 1;

void key(Writer& json, const char* name) {
    json.Key(name);
}

void text(Writer& json, const char* name, const std::string& value) {
    json.Key(name);
    json.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

void number(Writer& json, const char* name, std::int64_t value) {
    json.Key(name);
    json.Int64(value);
}

void flag(Writer& json, const char* name, bool value) {
    json.Key(name);
    json.Bool(value);
}

void inputs(Writer& json, const char* name, const std::vector<std::size_t>& list) {
    json.Key(name);
    json.StartArray();
    for (const std::size_t input : list) {
        const std::string label = inputName(input);
        json.String(label.data(), static_cast<rapidjson::SizeType>(label.size()));
    }
    json.EndArray();
}

// The record's address as members of the object it places.
void address(Writer& json, const RecordAddress& at) {
    number(json, "slot", at.slot);
    number(json, "c", at.c);
    number(json, "h", at.h);
    number(json, "r", at.r);
    number(json, "n", at.n);
}

template <typename Item, typename Members>
void array(Writer& json, const char* name, const std::vector<Item>& items, Members members) {
    json.Key(name);
    json.StartArray();
    for (const Item& item : items) {
        json.StartObject();
        members(item);
        json.EndObject();
    }
    json.EndArray();
}

void cutFiles(Writer& json, const DiskMerge& disk) {
    key(json, "tolvcut");
    if (!disk.recognised) {
        json.Null();
        return;
    }
    json.StartObject();
    text(json, "disk", disk.label);
    array(json, "files", disk.files, [&](const MergedFile& file) {
        text(json, "name", file.name);
        number(json, "bytes", file.bytes);
        number(json, "expected", file.expected);
        flag(json, "clean", file.clean);
        text(json, "damage", file.damage);
        text(json, "stop", file.stop);
        array(json, "fromOthers", file.fromOthers, [&](const FileSector& sector) {
            number(json, "slot", sector.slot);
            number(json, "r", sector.r);
            text(json, "from", inputName(sector.from));
        });
    });
    json.EndObject();
}

void diskObject(Writer& json, const DiskMerge& disk) {
    json.StartObject();
    number(json, "index", disk.index);
    const auto end = std::find(disk.name.begin(), disk.name.end(), 0);
    text(json, "name",
         d88info::escapeBytes(disk.name.data(), static_cast<std::size_t>(end - disk.name.begin())));
    inputs(json, "holders", disk.holders);
    flag(json, "namesDiffer", disk.namesDiffer);
    number(json, "records", disk.records);
    key(json, "recordsFrom");
    json.StartObject();
    for (std::size_t i = 0; i < disk.recordsFrom.size(); ++i) {
        number(json, inputName(i).c_str(), disk.recordsFrom[i]);
    }
    json.EndObject();
    array(json, "replaced", disk.replaced, [&](const Replacement& replaced) {
        address(json, replaced.address);
        text(json, "from", inputName(replaced.from));
        text(json, "base", inputName(replaced.base));
        text(json, "why", replaced.why);
    });
    array(json, "conflicts", disk.conflicts, [&](const Conflict& conflict) {
        address(json, conflict.address);
        inputs(json, "inputs", conflict.inputs);
        text(json, "kept", inputName(conflict.kept));
    });
    array(json, "damaged", disk.damaged, [&](const StillDamaged& damaged) {
        address(json, damaged.address);
        array(json, "copies", damaged.copies, [&](const CopyDamage& copy) {
            text(json, "input", inputName(copy.input));
            text(json, "damage", copy.what);
        });
        text(json, "kept", inputName(damaged.kept));
        flag(json, "majority", damaged.majority);
    });
    array(json, "partialTracks", disk.partialTracks, [&](const PartialTrack& track) {
        number(json, "slot", track.slot);
        inputs(json, "inputs", track.holders);
        text(json, "base", inputName(track.base));
    });
    array(json, "partialRecords", disk.partialRecords, [&](const PartialRecord& record) {
        address(json, record.address);
        inputs(json, "inputs", record.holders);
        text(json, "from", inputName(record.from));
    });
    array(json, "leftOut", disk.leftOut, [&](const LeftOut& track) {
        number(json, "slot", track.slot);
        number(json, "records", track.records);
    });
    cutFiles(json, disk);
    json.EndObject();
}

}  // namespace

std::string renderMergeJson(const MergeReport& report) {
    rapidjson::StringBuffer buffer;
    Writer json(buffer);
    json.StartObject();
    number(json, "mergeSchema", MergeSchema);
    text(json, "output", d88info::escapeBytes(report.output));
    array(json, "inputs", report.inputs, [&](const InputSummary& input) {
        // The index is the input's place on the command line.
        const auto i = static_cast<std::size_t>(&input - report.inputs.data());
        text(json, "name", inputName(i));
        text(json, "file", d88info::escapeBytes(input.path));
        number(json, "diskCount", static_cast<std::int64_t>(input.diskCount));
    });
    flag(json, "diskCountsDiffer", report.diskCountsDiffer);
    json.Key("disks");
    json.StartArray();
    for (const DiskMerge& disk : report.disks) {
        diskObject(json, disk);
    }
    json.EndArray();
    number(json, "damagedRecords", static_cast<std::int64_t>(report.damagedRecords));
    number(json, "conflicts", static_cast<std::int64_t>(report.conflicts));
    number(json, "damagedFiles", static_cast<std::int64_t>(report.damagedFiles));
    number(json, "leftOut", report.leftOut);
    flag(json, "clean", report.clean());
    json.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace d88merge
