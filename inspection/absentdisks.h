#pragma once
// The game disks an image lacks: for each title of which the file holds a
// game disk, the title's other game disk when the file holds none of it,
// with the files its plan would cut. A dump of a title's disk A alone lacks
// its disk B; where the folder holds a file of one of those names all the
// same, it is another title's copy (title 1's disk B and title 2's share
// MUS200 and MUS201), which a reader should not take for this title's.

#include <optional>
#include <string>
#include <vector>

#include "inspection/report.h"

namespace d88info {

struct AbsentFile {
    std::string name;
    // The disk the folder's file of this name comes from, another title's;
    // none when the folder holds no file of the name.
    std::optional<SourceDisk> heldFrom;
};

struct AbsentDisk {
    int title;
    char letter;
    std::vector<AbsentFile> files;  // in the order the disk's plan cuts them
};

// The game disks absent from the file whose folder state is `folder`, by
// title, then letter.
std::vector<AbsentDisk> absentDisks(const FolderState& folder);

}  // namespace d88info
