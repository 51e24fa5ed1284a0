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
};

#ifndef _WIN32
// The signals a program's own fault raises, which holding leaves open.
const int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
#endif

}  // namespace

void removeUnfinishedFileOnSignals() {
    for (int signalNumber : EndingSignals) {
        if (std::signal(signalNumber, removeUnfinishedAndStop) == SIG_IGN) {
            std::signal(signalNumber, SIG_IGN);
        }
    }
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
