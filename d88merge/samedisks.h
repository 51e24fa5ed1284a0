#pragma once
// Whether the inputs are dumps of the same disks: disks of one index whose
// labels tolvcut recognises as another title or another letter are not, and
// are never merged. A label is read only from an undamaged copy of its
// sector (image/recordread.h): a failed read may have left any letter in it.
// Where the label cannot be read in every input that holds the disk (a disk
// of no series, or a label sector damaged in one dump) the disks go by their
// index alone, and the report warns where their names differ.

#include <cstddef>
#include <string>
#include <vector>

#include "image/d88image.h"

namespace d88merge {

struct DiskSameness {
    bool same = true;
    // Where not: "disk 0: A is title 1, game disk A, B is title 1, game disk B".
    std::string why;
    // By disk index: the label was read and recognised in every input that
    // holds the disk.
    std::vector<bool> labelled;
};

// Reads the label of every disk of every input, through each input's
// reader (`readers`, by input; `diskCounts`, the disks of each input's
// chain), with tolvcut's own calls (series::identifyDisk).
DiskSameness checkSameDisks(const std::vector<d88::D88Image*>& readers,
                            const std::vector<std::size_t>& diskCounts);

}  // namespace d88merge
