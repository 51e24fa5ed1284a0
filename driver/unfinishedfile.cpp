#include "driver/unfinishedfile.h"

#include <csignal>

#ifdef _WIN32
#include <io.h>

#include "driver/filenames.h"
#else
#include <unistd.h>
#endif

namespace {

// Set in this order, read by the handler: the name and descriptor are in
// place before the flag says so, and the flag is cleared before they change.
const char* volatile unfinishedName = nullptr;
volatile int unfinishedDescriptor = -1;
volatile std::sig_atomic_t unfinished = 0;

void removeUnfinishedAndStop(int signalNumber) {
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
