/*
 * Opens the compositor connection and waits on it, turning failure of either into
 * EWaylandUnavailable.
 */
#include "Connection.h"

#include <cstdlib>
#include <string>

namespace lumenface {

TWlDisplay Connect() {
    TWlDisplay display(wl_display_connect(nullptr));
    if (!display) {
        // The message says wayland-0 when the variable is unset or empty.
        const char* name = std::getenv("WAYLAND_DISPLAY");
        throw EWaylandUnavailable(std::string("cannot connect to the Wayland display '") +
                                  (name && *name ? name : "wayland-0") + "'");
    }
    return display;
}

void Roundtrip(wl_display* display) {
    if (wl_display_roundtrip(display) < 0) throw EWaylandUnavailable(ConnectionClosed);
}

}  // namespace lumenface
