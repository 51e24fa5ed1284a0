#pragma once
// The report as JSON, for scripts: one document a file, on one line. The
// keys are described in d88info/SCHEMA.md; they stay as they are within a
// schema version, and new keys may be added.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inspection/imagehashes.h"
#include "inspection/jsonsink.h"
#include "inspection/report.h"

namespace d88info {

// 2 since a deleted-data mark and a repeated address are a file's `marks`,
// not its `damage`, and no longer make it damaged.
constexpr int JsonSchemaVersion = 2;

class JsonWriter;

// Writes the document for `report`, without a line end, to `sink`: a few
// pieces of some 64 KiB, however large the report.
void writeJson(const ImageReport& report, const JsonSink& sink);

// The same document written as the inspection goes: what is known of the
// file before its first disk, each disk, then the folder's end state, the
// problems and what is known after the last disk. What is written goes on to the sink in pieces
// of some 64 KiB, so that no more than a piece and a disk is held.
class JsonReportWriter {
public:
    explicit JsonReportWriter(const JsonSink& sink);
    ~JsonReportWriter();
    JsonReportWriter(const JsonReportWriter&) = delete;
    JsonReportWriter& operator=(const JsonReportWriter&) = delete;

    void begin(const ImageSummary& summary);
    // What `more` writes (--match) are the disk object's last members.
    void disk(const DiskReport& disk, const std::function<void(JsonWriter&)>& more = {});
    // `folder` null: the report is of one disk alone, and its `folder` null.
    // `hashes`, with --hashes, then what `more` writes (--match), are the
    // document's last members.
    void end(const FolderState* folder, const std::vector<Problem>& problems, bool looksLikeD88,
             const ImageHashes* hashes = nullptr,
             const std::function<void(JsonWriter&)>& more = {});

    // The document is given up part way (the file changed while being
    // read), as JsonWriter::abandon says: true where some of it went out,
    // and its line is to be ended.
    bool abandon();

private:
    std::unique_ptr<JsonWriter> json_;
};

// A damaged record a planned file is read from, as the report's `damage`
// lists it: the comparison lists each side's the same way.
void writeRecordDamage(JsonWriter& json, const RecordDamage& damage);

// The document for `report`, without a line end.
std::string renderJson(const ImageReport& report);

}  // namespace d88info
