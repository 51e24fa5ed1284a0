#pragma once
// The report as JSON, for scripts: one document a file, on one line. The
// keys are described in d88info/SCHEMA.md; they stay as they are within a
// schema version, and new keys may be added.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "d88info/report.h"

namespace d88info {

constexpr int JsonSchemaVersion = 1;

// Takes the document piece by piece, in order, as it is written.
using JsonSink = std::function<void(const char* bytes, std::size_t size)>;

// Writes the document for `report`, without a line end, to `sink`: a few
// pieces of some 64 KiB, however large the report.
void writeJson(const ImageReport& report, const JsonSink& sink);

// The same document written as the inspection goes: what is known of the
// file before its first disk, each disk, then the problems and what is
// known after the last disk. What is written goes on to the sink in pieces
// of some 64 KiB, so that no more than a piece and a disk is held.
class JsonReportWriter {
public:
    explicit JsonReportWriter(const JsonSink& sink);
    ~JsonReportWriter();
    JsonReportWriter(const JsonReportWriter&) = delete;
    JsonReportWriter& operator=(const JsonReportWriter&) = delete;

    void begin(const ImageSummary& summary);
    void disk(const DiskReport& disk);
    void end(const std::vector<Problem>& problems, bool looksLikeD88);

    // The document is given up part way (the file changed while being
    // read). What the sink has not been handed yet is dropped where it has
    // been handed nothing; otherwise the rest goes on too, the line to be
    // ended by the caller. Returns whether the sink was handed anything.
    bool abandon();

private:
    class Document;
    std::unique_ptr<Document> document_;
};

// The document for `report`, without a line end.
std::string renderJson(const ImageReport& report);

}  // namespace d88info
