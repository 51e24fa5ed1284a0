#pragma once
// The merge of whole images: the inputs, each read through its inspection's
// window, in step a disk at a time; each disk merged (diskmerge.h), judged
// by d88info's inspection (cutfiles.h) and handed on to be written before
// the next is read, so that memory holds a window an input and one merged
// disk, never a whole file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d88merge/mergereport.h"
#include "d88merge/samedisks.h"
#include "inspection/inspection.h"

namespace d88merge {

// Takes the bytes of each merged disk in turn; false with `error` where they
// cannot be written, which ends the merge.
using DiskWriter = std::function<bool(const std::vector<std::uint8_t>& disk, std::string& error)>;

// The inputs of a merge, by their inspections (with every record listed),
// and their paths as given.
struct MergeInputs {
    std::vector<d88info::ImageInspector*> inspectors;
    std::vector<std::string> paths;
};

// Whether the inputs are dumps of the same disks (samedisks.h), and fills
// the report's inputs.
DiskSameness checkInputs(const MergeInputs& inputs, MergeReport& report);

enum class MergeEnd {
    Merged,
    ReadFailed,   // a read of an input failed: `error` names the input and why
    TooLarge,     // the merged image would reach past D88's positions
    WriteFailed,  // the writer refused: `error` says why
};

// Merges the inputs disk by disk, after checkInputs, into `write` and the
// report.
MergeEnd mergeImages(const MergeInputs& inputs, const DiskSameness& sameness,
                     const DiskWriter& write, MergeReport& report, std::string& error);

// The merge of images held in memory, for the tests and tools that hold
// them: the merged image into `merged`. False, with `error`, where the
// inputs are no D88 images or not the same disks.
bool mergeImageBytes(const std::vector<std::vector<std::uint8_t>>& images,
                     std::vector<std::uint8_t>& merged, MergeReport& report, std::string& error);

}  // namespace d88merge
