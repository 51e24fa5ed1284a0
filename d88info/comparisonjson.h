#pragma once
// A comparison of two images as JSON, for scripts: one document, on one
// line, a kind of its own beside the inspection's. Its keys are described in
// d88info/SCHEMA.md; it carries "compareSchema" and no "schema", so that a
// reader of inspection documents tells the two apart.

#include <memory>
#include <string>

#include "inspection/comparison.h"
#include "inspection/jsonsink.h"

namespace d88info {

// 2 since `damageA` and `damageB`, as the planned files' `damage`, hold no
// deleted-data mark or repeated address.
constexpr int CompareSchemaVersion = 2;

// The document for `comparison`, without a line end.
std::string renderComparisonJson(const ImageComparison& comparison);

class JsonWriter;

// The same document written as the two files are read in step: what is
// known of both files before their first disks, each pair of disks as it is
// compared, and whether they are the same, after the last. It goes on to
// the sink in pieces of some 64 KiB.
class ComparisonJsonWriter {
public:
    explicit ComparisonJsonWriter(const JsonSink& sink);
    ~ComparisonJsonWriter();
    ComparisonJsonWriter(const ComparisonJsonWriter&) = delete;
    ComparisonJsonWriter& operator=(const ComparisonJsonWriter&) = delete;

    void begin(const ImageSummary& a, const ImageSummary& b);
    // `trailingBytesDiffer` for the last pair, when the bytes after the
    // chains differ: its entry ends the pair's differences.
    void disk(const DiskComparison& disk, bool trailingBytesDiffer);
    void end(bool identical);

    // Given up part way, as JsonReportWriter::abandon.
    bool abandon();

private:
    std::unique_ptr<JsonWriter> json_;
};

}  // namespace d88info
