// Where the monitors are: the X screen and its primary monitor from XRandR,
// and the saver's full-screen geometry made from them through the core's
// rules, whose screen coordinates have the primary monitor's corner at (0, 0).
#pragma once

// The core's headers come before X's, whose macros (None, Always) would
// break them.
#include "SaverRules.h"
#include "Types.h"

#include <X11/Xlib.h>

namespace lumenface {

struct TMonitors {
    TRect Screen;   // the whole X screen, root coordinates: (0, 0, width, height)
    TRect Primary;  // the primary monitor in root coordinates
};

// The X screen's size and XRandR's primary output, else the first output
// that shows a picture, else the whole screen (no XRandR, or no output).
TMonitors QueryMonitors(Display* display, int screen);

// The metrics the core's full-screen geometry is made from: the virtual
// screen is the X screen, moved so the primary monitor's corner is (0, 0).
TScreenMetrics MetricsOf(const TMonitors& monitors);

// The full-screen window and the clock: WindowRect in root coordinates
// (the whole screen), ClockRect the primary monitor's place in the window.
TSaverGeometry FullScreenLayout(const TMonitors& monitors);

}  // namespace lumenface
