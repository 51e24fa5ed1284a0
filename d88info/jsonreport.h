#pragma once
// The report as JSON, for scripts: one document a file, on one line. The
// keys are described in d88info/SCHEMA.md; they stay as they are within a
// schema version, and new keys may be added.

#include <cstddef>
#include <functional>
#include <string>

#include "d88info/report.h"

namespace d88info {

constexpr int JsonSchemaVersion = 1;

// Takes the document piece by piece, in order, as it is written.
using JsonSink = std::function<void(const char* bytes, std::size_t size)>;

// Writes the document for `report`, without a line end, to `sink`: a few
// pieces of some 64 KiB, however large the report.
void writeJson(const ImageReport& report, const JsonSink& sink);

// The document for `report`, without a line end.
std::string renderJson(const ImageReport& report);

}  // namespace d88info
