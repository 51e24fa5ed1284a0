#pragma once
// The merge's report as one JSON document (SCHEMA.md), for scripts: the
// same model as the text, every text ASCII as d88info's documents have it.

#include <string>

#include "d88merge/mergereport.h"

namespace d88merge {

std::string renderMergeJson(const MergeReport& report);

}  // namespace d88merge
