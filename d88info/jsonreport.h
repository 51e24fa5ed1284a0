#pragma once
// The report as JSON, for scripts: one document a file, on one line. The
// keys are described in d88info/SCHEMA.md; they stay as they are within a
// schema version, and new keys may be added.

#include <string>

#include "d88info/report.h"

namespace d88info {

constexpr int JsonSchemaVersion = 1;

// The document for `report`, without a line end.
std::string renderJson(const ImageReport& report);

}  // namespace d88info
