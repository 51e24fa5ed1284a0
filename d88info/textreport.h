#pragma once
// The report as aligned ASCII text, for people.

#include <string>

#include "d88info/report.h"

namespace d88info {

struct TextDetail {
    bool tracks = false;   // a line per present track
    bool sectors = false;  // a line per record, under its track's line, and every problem
    bool all = false;      // every problem on a line of its own, not grouped by code
};

std::string renderText(const ImageReport& report, const TextDetail& detail);

// "title 1, game disk A", "title 2, user disk": what tolvcut announces.
std::string diskDescription(int title, char letter);

}  // namespace d88info
