#include "files/unfinishedfile.h"

#include <csignal>

#ifdef _WIN32
#include <io.h>

#include "files/widename.h"
#else
#include <unistd.h>
#endif

namespace {

// Set in this order, read by the handler: the name and descriptor are in
// place before the flag says so, and the flag is cleared before they change.
const char* volatile unfinishedName = nullptr;
volatile int unfinishedDescriptor = -1;
volatile std::sig_atomic_t unfinished = 0;

#ifdef _WIN32
// While the ending signals are held: the one that came meanwhile (0: none),
// raised once they are let through.
volatile std::sig_atomic_t holding = 0;
volatile std::sig_atomic_t heldSignal = 0;
#else
// The signal mask from before the ending signals were held, put back after.
sigset_t maskBeforeHolding;
#endif

void removeUnfinishedAndStop(int signalNumber) {
#ifdef _WIN32
    if (holding != 0) {
        heldSignal = signalNumber;
        // Windows puts the default action back before it calls a handler.
        std::signal(signalNumber, removeUnfinishedAndStop);
        // Let through meanwhile, and perhaps after the main thread looked
        // for a held signal: then this thread ends the program itself.
        if (holding != 0) {
            return;
        }
    }
#endif
    if (unfinished != 0) {
#ifdef _WIN32
        // A signal handler runs in a thread of its own here, and Windows
        // removes no file that is still open.
        if (unfinishedDescriptor >= 0) {
            _close(unfinishedDescriptor);
        }
        _wunlink(WideName(unfinishedName).get());
#else
        unlink(unfinishedName);
#endif
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Every signal whose default action ends the program, but SIGKILL and
// SIGSTOP, which no handler catches, and SIGPIPE and SIGXFSZ, which are
// ignored (signalsetup.h): those from outside, and those of the program's
// own faults and of abort, which would leave the file just as well.
const int EndingSignals[] = {
#ifdef SIGHUP
    SIGHUP,
#endif
    SIGINT,
#ifdef SIGQUIT
    SIGQUIT,
#endif
    SIGTERM,
#ifdef SIGUSR1
    SIGUSR1,
#endif
#ifdef SIGUSR2
    SIGUSR2,
#endif
#ifdef SIGALRM
    SIGALRM,
#endif
#ifdef SIGVTALRM
    SIGVTALRM,
#endif
#ifdef SIGPROF
    SIGPROF,
#endif
#ifdef SIGBREAK
    SIGBREAK,
#endif
#ifdef SIGXCPU
    SIGXCPU,  // ulimit -t, before the SIGKILL of its hard limit
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGSYS
    SIGSYS,
#endif
#ifdef SIGTRAP
    SIGTRAP,
#endif
#ifndef _WIN32
    // Windows' handler of a fault would return to it while a write in place
    // holds the signals (holdEndingSignals).
    SIGABRT,
    SIGSEGV,
    SIGFPE,
    SIGILL,
#endif
#ifdef SIGBUS
    SIGBUS,
#endif
};

void handleEndingSignal(int signalNumber) {
    if (std::signal(signalNumber, removeUnfinishedAndStop) == SIG_IGN) {
        std::signal(signalNumber, SIG_IGN);
    }
}

#ifndef _WIN32
// The signals a program's own fault raises, which holding leaves open.
const int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
#endif

}  // namespace

void removeUnfinishedFileOnSignals() {
    for (int signalNumber : EndingSignals) {
        handleEndingSignal(signalNumber);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    // The real-time signals, which end a program that does not handle them.
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
        handleEndingSignal(signalNumber);
    }
#endif
}

void noteUnfinishedFile(const char* name, int descriptor) {
    unfinishedName = name;
    unfinishedDescriptor = descriptor;
    unfinished = 1;
}

void forgetUnfinishedFile() {
    unfinished = 0;
}

void holdEndingSignals() {
#ifdef _WIN32
    heldSignal = 0;
    holding = 1;
#else
    // Every signal that can come from outside, not only those handled here:
    // SIGXCPU, SIGIO or a real-time signal would end the program between two
    // writes just as well. Those the program itself raises on a fault stay
    // open, as blocking them would not stop them.
    sigset_t held;
    sigfillset(&held);
    for (int fault : FaultSignals) {
        sigdelset(&held, fault);
    }
    sigprocmask(SIG_BLOCK, &held, &maskBeforeHolding);
#endif
}

void releaseEndingSignals() {
#ifdef _WIN32
    holding = 0;
    if (heldSignal != 0) {
        const int signalNumber = heldSignal;
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
    }
#else
    // A signal that came meanwhile is delivered here, and one that ends the
    // program ends it now, with the file whole.
    sigprocmask(SIG_SETMASK, &maskBeforeHolding, nullptr);
#endif
}
