#pragma once
// The temporary file of the write in progress, which a signal that ends the
// program removes before the program ends, so that no half-written file is
// left beside the earlier one. Signals that end a program: every one whose
// default action does, SIGHUP (a closed terminal), SIGINT, SIGQUIT, SIGTERM,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU (ulimit -t), SIGPWR,
// SIGIO, SIGSTKFLT, the real-time signals, and those of a fault or an abort
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), and on Windows
// SIGBREAK; SIGPIPE and SIGXFSZ are ignored (signalsetup.h). The program
// then ends by that signal as it would have. A signal that was ignored when
// the program started stays ignored (nohup). A file killed by SIGKILL or a
// power cut can only be left.

// Makes the signals above remove the unfinished file first.
void removeUnfinishedFileOnSignals();

// `name` is a file of this run that must not outlive it; `descriptor` is
// open on it, or -1. The name must stay as it is until it is forgotten.
void noteUnfinishedFile(const char* name, int descriptor);

// The file is complete (or gone): no signal removes it any more.
void forgetUnfinishedFile();

// While a file is written in place nothing can be removed to undo the write,
// and a signal between its opening and its last byte would leave it cut
// short: the ending signals are held off from just after the opening until
// the file is closed, and one that came meanwhile ends the program once they
// are let through again. (Not before the opening: a FIFO may block there,
// and Ctrl-C must still end the wait.) On POSIX every signal that can come
// from outside is blocked, and the earlier mask put back after; on Windows,
// where the handler runs in a thread of its own, it notes the signal and
// returns, and the program raises it itself. SIGKILL cannot be held off.
void holdEndingSignals();
void releaseEndingSignals();
