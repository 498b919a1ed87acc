/*
 * Blocks the two signals before opening the descriptor, so that they queue for Take instead of
 * interrupting the program. Threads started later inherit the blocked mask.
 */
#include "Signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "OSError.h"

namespace lumenface {

TSignalFd::TSignalFd() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    if (sigprocmask(SIG_BLOCK, &set, &Previous) != 0) throw EOSError(errno, std::strerror(errno));
    Descriptor = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (Descriptor < 0) {
        // Saved first, as restoring the mask may overwrite errno.
        const int error = errno;
        sigprocmask(SIG_SETMASK, &Previous, nullptr);
        throw EOSError(error, std::strerror(error));
    }
}

TSignalFd::~TSignalFd() {
    // A signal still pending is delivered once the old mask unblocks it.
    close(Descriptor);
    sigprocmask(SIG_SETMASK, &Previous, nullptr);
}

int TSignalFd::Take() {
    signalfd_siginfo info{};
    const ssize_t n = read(Descriptor, &info, sizeof info);
    return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

}  // namespace lumenface
