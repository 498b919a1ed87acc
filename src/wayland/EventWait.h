// The one way the Wayland host's loops sleep: the requests flushed, poll on
// the compositor's connection and the signal descriptor until events come,
// a signal is pending or the time is up; the events read are queued for
// wl_display_dispatch_pending.
#pragma once

#include <wayland-client.h>

#include "Signals.h"

namespace lumenface {

struct TWake {
    bool Lost = false;       // the compositor closed the connection
    bool Signalled = false;  // SIGTERM or SIGINT came (and was taken)
};

// timeoutMs < 0 waits without end.
TWake WaitForEvents(wl_display* display, TSignalFd& signals, int timeoutMs);

}  // namespace lumenface
