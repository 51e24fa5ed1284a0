#pragma once
// What d88merge does: the inputs read, checked to be dumps of the same
// disks, merged disk by disk into the output file, and the report printed.

#include "d88merge/commandline.h"

namespace d88merge {

// Merges the images `options` names into its output and prints the report
// on standard output; what fails is said on standard error. Returns Clean,
// NotClean or Failure (with nothing written).
int mergeFiles(const Options& options);

}  // namespace d88merge
