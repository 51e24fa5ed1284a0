#pragma once
// A comparison of two images as JSON, for scripts: one document, on one
// line, a kind of its own beside the inspection's. Its keys are described in
// d88info/SCHEMA.md; it carries "compareSchema" and no "schema", so that a
// reader of inspection documents tells the two apart.

#include <string>

#include "d88info/comparison.h"

namespace d88info {

constexpr int CompareSchemaVersion = 1;

// The document for `comparison`, without a line end.
std::string renderComparisonJson(const ImageComparison& comparison);

}  // namespace d88info
