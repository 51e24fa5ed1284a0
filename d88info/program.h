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

// What the reports printed so far leave for the next one.
struct Output {
    bool printed =
        false;            // a report was printed: the next text report is set apart by a blank line
    bool failed = false;  // standard output could not be written: no later report can be
};

class DumpCatalogue;
class SuppliedHashes;

// What the files are checked against, read once before the first report:
// the catalogues of --match, and the hashes of --hash-values. Null: not
// asked for.
struct Checks {
    const DumpCatalogue* catalogue = nullptr;
    const SuppliedHashes* supplied = nullptr;
};

// Reads the image at `path`, inspects it, prints the report as `options`
// ask on standard output and returns the file's exit status. A file that
// cannot be read, or a report that cannot be written, is reported on
// standard error. `output` is updated by what this report made of the
// standard output.
int reportOnFile(const std::string& path, const Options& options, Output& output,
                 const Checks& checks = {});

// Reads every list of --match into `catalogue` and the document of
// --hash-values into `supplied`, before any report: false where one cannot
// be read, said on standard error (the file and the line), and then no
// report is made.
bool readChecks(const Options& options, DumpCatalogue& catalogue, SuppliedHashes& supplied);

// The exit status of a comparison whose images differ; the same images give
// Clean, a file not read or a comparison not written Failure, whatever
// problems either image holds.
constexpr int ImagesDiffer = 3;

// Reads the images at `pathA` and `pathB`, inspects both, compares them and
// prints the comparison as `options` ask (text, or JSON with --json) on
// standard output. Returns Clean, ImagesDiffer or Failure.
int compareFiles(const std::string& pathA, const std::string& pathB, const Options& options);

// --dat: hashes every image of `options` and prints them as one catalogue
// of verified dumps (datfile.h) on standard output. A file that cannot be
// read is said on standard error, and then no catalogue is printed: one
// that lacks an image would pass for the whole. Returns Clean, or
// ProblemsFound where an image holds an error or a warning (the catalogue
// printed all the same), or Failure.
int catalogueFiles(const Options& options);

}  // namespace d88info
