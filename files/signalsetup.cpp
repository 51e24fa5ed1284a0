/*
 * Ignores the signals process-wide, so the failing write itself returns EPIPE or EFBIG.
 */
#include "files/signalsetup.h"

#include <csignal>

void ignoreSignalsOfFailedWrites() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
