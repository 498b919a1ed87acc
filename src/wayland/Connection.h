// The connection to the compositor, made and checked the same way by every
// Wayland run: EWaylandUnavailable names the display that cannot be reached
// or says the compositor closed the connection.
#pragma once

#include <stdexcept>

#include "WaylandHandles.h"

namespace lumenface {

// The compositor cannot be reached, or lacks what the run needs.
class EWaylandUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* ConnectionClosed = "the Wayland compositor closed the connection";

// Connects to $WAYLAND_DISPLAY (else wayland-0).
TWlDisplay Connect();
// Waits until the compositor has handled every request so far, and the events they caused.
void Roundtrip(wl_display* display);

}  // namespace lumenface
