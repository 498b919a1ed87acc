/*
 * Sleeps until the compositor, a signal or the timeout wakes the caller, in libwayland's order of
 * prepare, poll, then read or cancel. What is read after the poll is only queued, and the caller
 * dispatches it.
 */
#include "EventWait.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include "OSError.h"

namespace lumenface {

TWake WaitForEvents(wl_display* display, TSignalFd& signals, int timeoutMs) {
    TWake wake;
    // Events already queued are handled before the queue is read into again.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0) return {.Lost = true};
    wl_display_flush(display);
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {signals.Fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR) {
        // Saved first, since the cancel may change errno.
        const int error = errno;
        wl_display_cancel_read(display);
        throw EOSError(error, std::strerror(error));
    }
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        wake.Lost = wl_display_read_events(display) < 0;
    } else {
        // A successful prepare must end in a read or a cancel; an interrupted poll also comes
        // here.
        wl_display_cancel_read(display);
        wake.Lost = ready > 0 && (fds[0].revents & (POLLERR | POLLHUP));
    }
    wake.Signalled = ready > 0 && (fds[1].revents & POLLIN) && signals.Take() != 0;
    return wake;
}

}  // namespace lumenface
