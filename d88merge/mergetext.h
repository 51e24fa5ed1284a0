#pragma once
// The merge's report as text, for people: the inputs, then each disk with
// where its records came from, what was replaced and why, the conflicts and
// the records still damaged, the records and tracks only some inputs hold,
// and the files tolvcut cuts from the merged disk with their state; a last
// line says whether the merged image is clean.

#include <string>

#include "d88merge/mergereport.h"

namespace d88merge {

std::string renderMergeText(const MergeReport& report);

}  // namespace d88merge
