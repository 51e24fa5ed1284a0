#pragma once
// What d88info does with each file named on its command line, and the exit
// status that comes of it.

#include <string>

#include "d88info/commandline.h"

namespace d88info {

// Exit statuses, from best to worst: the program ends with the worst status
// of its files.
constexpr int Clean = 0;          // nothing of severity error or warning
constexpr int ProblemsFound = 2;  // an error or a warning in some file
constexpr int Failure = 1;        // a usage error, a file not read, a report not written

int worseStatus(int a, int b);

// Reads the image at `path`, inspects it, prints the report as `options`
// ask on standard output and returns the file's exit status. A file that
// cannot be read, or a report that cannot be written, is reported on
// standard error. `printed` says whether a report was printed before (text
// reports are then set apart by a blank line) and becomes true once one is.
int reportOnFile(const std::string& path, const Options& options, bool& printed);

// The exit status of a comparison whose images differ; the same images give
// Clean, a file not read or a comparison not written Failure, whatever
// problems either image holds.
constexpr int ImagesDiffer = 3;

// Reads the images at `pathA` and `pathB`, inspects both, compares them and
// prints the comparison as `options` ask (text, or JSON with --json) on
// standard output. Returns Clean, ImagesDiffer or Failure.
int compareFiles(const std::string& pathA, const std::string& pathB, const Options& options);

}  // namespace d88info
