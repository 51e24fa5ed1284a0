#include "tolvcut/launchfacts.h"

#ifdef TOLVCUT_LAUNCH_FACTS_FROM_ENVIRONMENT

#include <cstdlib>
#include <cstring>

// The test build of the program (tolvcut-forcedlaunch.exe, which is never
// shipped) takes the facts from its environment, since under Wine no program
// is ever started by Explorer:
//   TOLVCUT_CONSOLE_PROCESSES  the processes on its console (0 when unset)
//   TOLVCUT_CONSOLE_STREAMS    the standard handles that are the console, as
//                              digits: "012" all three, "02" all but output
//   TOLVCUT_WINE               "1": it runs under Wine
LaunchFacts gatherLaunchFacts() {
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    };
    const char* streams = variable("TOLVCUT_CONSOLE_STREAMS");
    LaunchFacts facts;
    facts.consoleProcesses = std::strtoul(variable("TOLVCUT_CONSOLE_PROCESSES"), nullptr, 10);
    facts.inputIsConsole = std::strchr(streams, '0') != nullptr;
    facts.outputIsConsole = std::strchr(streams, '1') != nullptr;
    facts.errorIsConsole = std::strchr(streams, '2') != nullptr;
    facts.underWine = std::strcmp(variable("TOLVCUT_WINE"), "1") == 0;
    return facts;
}

#else

#include <windows.h>

#include "files/wine.h"

namespace {

// A console's handles, of its input and of its screen buffers, are the only
// ones with a console mode. A process has at most one console, so a console
// handle of this process is one of its own console.
bool isConsole(DWORD standardHandle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

}  // namespace

LaunchFacts gatherLaunchFacts() {
    LaunchFacts facts;
    // The count comes back whatever the list holds; 0 without a console.
    DWORD processes[2];
    facts.consoleProcesses = GetConsoleProcessList(processes, 2);
    facts.inputIsConsole = isConsole(STD_INPUT_HANDLE);
    facts.outputIsConsole = isConsole(STD_OUTPUT_HANDLE);
    facts.errorIsConsole = isConsole(STD_ERROR_HANDLE);
    facts.underWine = runningUnderWine();
    return facts;
}

#endif
