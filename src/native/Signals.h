// SIGTERM and SIGINT as a file descriptor the event loop polls: the signals
// are blocked for the process and read from a signalfd, so a signal ends the
// run between two events, never inside Xlib.
#pragma once

#include <signal.h>

namespace lumenface {

class TSignalFd {
public:
    // Blocks the signals and opens the descriptor; raises EOSError on failure.
    TSignalFd();
    ~TSignalFd();
    TSignalFd(const TSignalFd&) = delete;
    TSignalFd& operator=(const TSignalFd&) = delete;

    int Fd() const { return Descriptor; }
    // Reads one pending signal; 0 when none is pending.
    int Take();

private:
    int Descriptor = -1;
    sigset_t Previous{};
};

}  // namespace lumenface
