#pragma once
// How the program was started on Windows, which decides where its files go
// and whether its window waits. From a shell (cmd, PowerShell, a Unix shell
// under Wine) it cuts one image into the current folder and ends, as
// everywhere. Started by Explorer, with images dropped on its icon or by a
// double click, it has a console window of its own that closes the moment
// the program ends, and a current folder that need not be the images'; then
// it cuts each image into a folder beside it and waits for Enter before it
// ends (dropmode.h).
//
// Explorer's start shows in three things. The console is the program's own:
// a shell shares its console with every program it starts, so the console
// holds two processes or more. All three standard handles are that console:
// a program whose streams go to a file or a pipe was started by another
// program that reads them, and nobody is at the window to press Enter. And
// the program does not run under Wine: Wine gives a program started from a
// Unix terminal a console of its own, with the three handles on it, too.

// What the program finds of its start (launchfacts.h gathers them).
struct LaunchFacts {
    unsigned long consoleProcesses = 0;  // processes attached to its console; 0: it has none
    bool inputIsConsole = false;         // each standard handle is a handle of that console
    bool outputIsConsole = false;
    bool errorIsConsole = false;
    bool underWine = false;
};

enum class LaunchMode {
    FromShell,     // the image named, the current folder, no wait
    FromExplorer,  // each image dropped into a folder beside it, then a wait for Enter
};

LaunchMode launchModeFor(const LaunchFacts& facts);
