#pragma once
// A comparison of two images as aligned ASCII text, for people: the records
// that differ, disk by disk, and for each file tolvcut would not cut alike,
// which side to take it from.

#include <string>

#include "d88info/comparison.h"

namespace d88info {

std::string renderComparisonText(const ImageComparison& comparison);

}  // namespace d88info
