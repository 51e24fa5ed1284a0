#include "tolvcut/launchmode.h"

namespace {

// The program alone on its console: no shell shares it.
constexpr unsigned long OwnConsoleProcesses = 1;

}  // namespace

LaunchMode launchModeFor(const LaunchFacts& facts) {
    const bool ownConsole = facts.consoleProcesses == OwnConsoleProcesses;
    const bool streamsOnConsole =
        facts.inputIsConsole && facts.outputIsConsole && facts.errorIsConsole;
    return ownConsole && streamsOnConsole && !facts.underWine ? LaunchMode::FromExplorer
                                                              : LaunchMode::FromShell;
}
