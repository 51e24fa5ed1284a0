#pragma once
// The temporary file of the write in progress, which a signal that ends the
// program removes before the program ends, so that no half-written file is
// left beside the earlier one. Signals that end a program: SIGHUP (a closed
// terminal), SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM
// and SIGPROF, and on Windows SIGBREAK. The program then ends by that signal
// as it would have. A signal that was ignored when the program started stays
// ignored (nohup). A file killed by SIGKILL or a power cut can only be left.

// Makes the signals above remove the unfinished file first.
void removeUnfinishedFileOnSignals();

// `name` is a file of this run that must not outlive it; `descriptor` is
// open on it, or -1. The name must stay as it is until it is forgotten.
void noteUnfinishedFile(const char* name, int descriptor);

// The file is complete (or gone): no signal removes it any more.
void forgetUnfinishedFile();
