#pragma once
// A comparison of two images as aligned ASCII text, for people: the records
// that differ, disk by disk, and for each file tolvcut would not cut alike,
// which side to take it from.

#include <string>

#include "inspection/comparison.h"

namespace d88info {

std::string renderComparisonText(const ImageComparison& comparison);

// The same text a piece at a time, as the two files are read in step: the
// lines of the two files, each pair of disks as it is compared, and the
// end, which sums up the pairs.
class ComparisonTextWriter {
public:
    std::string begin(const ImageSummary& a, const ImageSummary& b);
    std::string disk(const DiskComparison& disk);
    // After the last of `diskCount` pairs.
    std::string end(const TrailingComparison& trailing, bool identical, std::size_t diskCount);

private:
    std::size_t differences_ = 0;  // over the pairs so far
    std::size_t disks_ = 0;        // the pairs that differ
    std::size_t files_ = 0;        // the files that differ
};

}  // namespace d88info
