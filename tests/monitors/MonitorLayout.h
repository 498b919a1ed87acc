// The monitors of the test's X server as RandR lays them out: read back,
// changed through xrandr as a user would, and put back as they were.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Types.h"
#include "XTestDisplay.h"

namespace lumenface::monitors {

struct TMonitor {
    std::string Output;  // "DUMMY0"
    TRect Rect;          // root coordinates
    bool Primary = false;
    bool operator==(const TMonitor&) const = default;
};

struct TLayout {
    int Width = 0;  // the X screen
    int Height = 0;
    std::vector<TMonitor> Monitors;
    bool operator==(const TLayout&) const = default;

    const TMonitor* Primary() const;
    const TMonitor* Find(const std::string& output) const;
    // The monitor holding the point, the first in RandR's order.
    const TMonitor* At(int x, int y) const;
    // The smallest rectangle holding every monitor.
    TRect Bounds() const;
};

// The screen and its active monitors, in RandR's order; nothing without
// RandR 1.5.
std::optional<TLayout> QueryLayout(Display* display);

// Runs xrandr on $DISPLAY with the arguments; true when it succeeds.
bool XRandr(const std::vector<std::string>& args);

// Lays the monitors out as given (each output in the mode of its size, at
// its place), turning off every other output that shows a picture, and waits
// until the server reports it.
bool ApplyLayout(Display* display, const TLayout& layout);

// Waits until the server's layout satisfies the condition; the last one seen.
std::optional<TLayout> WaitForLayout(Display* display, const std::function<bool(const TLayout&)>& condition);

// The rectangle moved by (dx, dy).
TRect Moved(const TRect& r, int dx, int dy);

// The part of the picture inside the rectangle (which must lie inside it).
linuxhost::TPicture Crop(const linuxhost::TPicture& picture, const TRect& rect);

// What is wrong with the screen inside the area (root coordinates, inside
// the screen) for the face on the layout's primary monitor and black
// everywhere else there; empty when nothing is.
std::string PrimaryOnlyProblem(Display* display, const TLayout& layout, const TRect& area);

std::string Describe(const TRect& rect);
std::string Describe(const TLayout& layout);

// Holds the connection to $DISPLAY, checks that it has several monitors, and
// remembers their layout for each test to put back.
class TMonitorsDisplay {
public:
    TMonitorsDisplay();
    ~TMonitorsDisplay();
    TMonitorsDisplay(const TMonitorsDisplay&) = delete;
    TMonitorsDisplay& operator=(const TMonitorsDisplay&) = delete;

    // Empty when the display is usable; else why not.
    std::string Problem;
    Display* Dpy = nullptr;
    TLayout Initial;
};

}  // namespace lumenface::monitors
