#pragma once
// Runs the built tolvcut as a separate process and captures what it prints.
//
// The program is TOLVCUT_PROGRAM from the environment, else the one this
// build made; TOLVCUT_LAUNCHER, when set, is the command that runs it ("wine"
// for the Windows build, "valgrind --error-exitcode=99" for memcheck). TOLVCUT_NEWLINE=crlf says
// that the program's text streams end lines with CR LF, and `expectedText` turns an expected "\n"
// into that.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/scratchdir.h"

struct ToolRun {
    std::string out;
    std::string err;
    int status = -1;
    int pid = 0;  // the process the program ran in (under Wine, its Windows process has an id of its own)
};

// The program's process beyond the defaults (standard input from /dev/null,
// standard output and standard error captured into `out` and `err`).
struct RunSetup {
    int standardInput = -1;      // a descriptor the program reads as standard input
    int standardOutput = -1;     // a descriptor it writes standard output to; `out` stays empty
    int standardError = -1;      // a descriptor it writes standard error to; `err` stays empty
    bool errorToOutput = false;  // standard error goes where standard output goes, as 2>&1
    bool outputClosed = false;   // no standard output at all, as ">&-" leaves it
    // A file of the work folder that standard output goes to, opened as a
    // shell's "> FILE" opens it (under Wine by the Windows shell, so that the
    // program sees the handle a Windows shell gives). `out` stays empty.
    std::string outputFile;
    bool appendOutput = false;  // outputFile opened as ">> FILE" opens it
    std::vector<std::pair<std::string, std::string>> environment;  // set for the program only
    std::function<void()> inChild;  // last setup in the child before exec, e.g. a limit
};

// Runs `program` with `arguments` in the folder `workDir`, through the
// launcher; `argv0` is what it is called by on a Windows shell's command line.
ToolRun runProgram(const std::string& program, const std::string& argv0,
                   const std::vector<std::string>& arguments, const std::string& workDir,
                   const RunSetup& setup = {});

// Starts `program` as runProgram does and returns at once: its process id,
// for finishProgram, which waits for it to end and collects what it printed.
int startProgram(const std::string& program, const std::string& argv0,
                 const std::vector<std::string>& arguments, const std::string& workDir,
                 const RunSetup& setup = {});
ToolRun finishProgram(int pid, const std::string& workDir);

// Runs the program with `arguments` in the folder `workDir`.
ToolRun runTolvcut(const std::vector<std::string>& arguments, const std::string& workDir,
                   const RunSetup& setup = {});

// Writes `image` into the folder under a hidden name, runs the program on it
// there and removes it again, so that the folder holds only what it wrote.
ToolRun runOnImage(const ScratchDir& folder, const Bytes& image, const RunSetup& setup = {});

// The program the tests start, and what it finds in argv[0] (TOLVCUT_ARGV0
// when set: Windows passes a drive path).
std::string programPath();
std::string programArgv0();

// The d88info the tests start (D88INFO_PROGRAM when set: d88info.exe, say).
std::string d88infoPath();

// The d88merge the tests start (D88MERGE_PROGRAM when set).
std::string d88mergePath();

// A program's text with the line ends of its platform made "\n".
std::string unixText(std::string text);

// The bytes a text stream of the program carries for `text`.
std::string expectedText(const std::string& text);

// The program of TOLVCUT_LAUNCHER ("wine", "valgrind"), or "" when the
// program runs by itself.
std::string launcherName();
