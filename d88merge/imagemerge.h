#pragma once
// The merge of whole images: the inputs, each read through its inspection's
// window, in step a disk at a time; each disk merged (diskmerge.h) into the
// output as it is made, a piece at a time, its header written over its
// start once it is complete, and judged by d88info's inspection
// (cutfiles.h), so that memory holds a window an input and at most one
// small merged disk, never a whole disk of any size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88merge/mergereport.h"
#include "d88merge/samedisks.h"
#include "image/d88image.h"
#include "inspection/inspection.h"

namespace d88merge {

// Where the merged image goes as it is made: appended to, and written over
// at a position it has reached already (a disk's header). False with
// `error` where the bytes cannot be written, which ends the merge.
class ImageOutput {
public:
    virtual ~ImageOutput() = default;
    virtual bool append(const std::uint8_t* bytes, std::size_t size, std::string& error) = 0;
    virtual bool writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t size,
                         std::string& error) = 0;
};

// The largest merged disk whose bytes are held, besides being written, for
// the inspection of the files tolvcut would cut from it: room for any real
// disk (a 1.44 MB one takes 1.52 MB as D88). A larger one is written, not
// held, and its files are not told.
constexpr std::size_t HeldDiskSize = std::size_t{2} << 20;

// The inputs of a merge, by their inspections (with every record listed),
// and their paths as given.
struct MergeInputs {
    std::vector<d88info::ImageInspector*> inspectors;
    std::vector<std::string> paths;
    // The most bytes the merged image may take: what D88 positions reach.
    // Each disk stops at what is left of it, and the merge then fails.
    std::int64_t reach = d88::MaxImagePosition;
};

// Whether the inputs are dumps of the same disks (samedisks.h), and fills
// the report's inputs.
DiskSameness checkInputs(const MergeInputs& inputs, MergeReport& report);

enum class MergeEnd {
    Merged,
    ReadFailed,            // a read of an input failed: `error` names the input and why
    TooLarge,              // the merged image would reach past D88's positions
    WriteFailed,           // the writer refused: `error` says why
    TooManyRecordsWalked,  // a disk's walk reached the most records: `error` names it
};

// Merges the inputs disk by disk, after checkInputs, into `write` and the
// report.
MergeEnd mergeImages(const MergeInputs& inputs, const DiskSameness& sameness, ImageOutput& output,
                     MergeReport& report, std::string& error);

// The merge of images held in memory, for the tests and tools that hold
// them: the merged image into `merged`. False, with `error`, where the
// inputs are no D88 images or not the same disks, or where the merged image
// would take more than `reach` bytes (`merged` then empty).
bool mergeImageBytes(const std::vector<std::vector<std::uint8_t>>& images,
                     std::vector<std::uint8_t>& merged, MergeReport& report, std::string& error,
                     std::int64_t reach = d88::MaxImagePosition);

}  // namespace d88merge
