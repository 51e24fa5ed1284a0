#pragma once
// Runs the built tolvcut as a separate process and captures what it prints.
//
// The program is TOLVCUT_PROGRAM from the environment, else the one this
// build made; TOLVCUT_LAUNCHER, when set, is the command that runs it ("wine"
// for the Windows build, "valgrind --error-exitcode=99" for memcheck). TOLVCUT_NEWLINE=crlf says
// that the program's text streams end lines with CR LF, and `expectedText` turns an expected "\n"
// into that.

#include <string>
#include <vector>

#include "tests/scratchdir.h"

struct ToolRun {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs the program with `arguments` in the folder `workDir`.
ToolRun runTolvcut(const std::vector<std::string>& arguments, const std::string& workDir);

// Writes `image` into the folder under a hidden name, runs the program on it
// there and removes it again, so that the folder holds only what it wrote.
ToolRun runOnImage(const ScratchDir& folder, const Bytes& image);

// The program the tests start, and what it finds in argv[0] (TOLVCUT_ARGV0
// when set: Windows passes a drive path).
std::string programPath();
std::string programArgv0();

// The bytes a text stream of the program carries for `text`.
std::string expectedText(const std::string& text);
