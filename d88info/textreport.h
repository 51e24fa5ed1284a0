#pragma once
// The report as aligned ASCII text, for people.

#include <string>
#include <vector>

#include "inspection/jsonsink.h"
#include "inspection/report.h"

namespace d88info {

struct TextDetail {
    bool tracks = false;   // a line per present track
    bool sectors = false;  // a line per record, under its track's line, and every problem
    bool all = false;      // every problem on a line of its own, not grouped by code
    bool decoded = false;  // names and labels also decoded, for a UTF-8 terminal
};

std::string renderText(const ImageReport& report, const TextDetail& detail);

// The same report a piece at a time, as the inspection goes: the lines
// before the first disk, each disk's (which flags its tracks with the codes
// of its problems, among `problems`), the folder's end state after the last
// (but in a report of one disk alone), and the problems. A disk's lines and
// the problems, which may run to megabytes, go to `sink` in pieces of some
// 64 KiB as they are made. `moreFields` (--match) go after the disk's
// fields and tolvcut's verdict, before its tracks.
std::string renderTextStart(const ImageSummary& summary);
void writeTextDisk(const DiskReport& disk, ProblemRange problems, const TextDetail& detail,
                   const JsonSink& sink, const std::string& moreFields = {});
std::string renderTextFolder(const FolderState& folder);
void writeTextProblems(const std::vector<Problem>& problems, const TextDetail& detail,
                       const JsonSink& sink);

}  // namespace d88info
