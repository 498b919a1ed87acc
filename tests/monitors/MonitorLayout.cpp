// GoogleTest and the core's types before X, whose macros (None) would break them.
#include <gtest/gtest.h>

#include "MonitorLayout.h"
#include "HostChecks.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

namespace lumenface::monitors {

using namespace std::chrono_literals;

// The pointer leads into Monitors, so it holds only while this layout lives and its list is
// unchanged. Null when no monitor carries the primary flag.
const TMonitor* TLayout::Primary() const {
    for (const TMonitor& m : Monitors)
        if (m.Primary) return &m;
    return nullptr;
}

const TMonitor* TLayout::Find(const std::string& output) const {
    for (const TMonitor& m : Monitors)
        if (m.Output == output) return &m;
    return nullptr;
}

// Right and bottom edges are exclusive, so neighbours don't both claim the shared edge: of
// monitors spanning 0 to 800 and 800 to 1600, x = 799 is in the first and x = 800 in the second.
// Where monitors overlap, the first in the list wins; a point on none gives null.
const TMonitor* TLayout::At(int x, int y) const {
    for (const TMonitor& m : Monitors)
        if (x >= m.Rect.Left && x < m.Rect.Right && y >= m.Rect.Top && y < m.Rect.Bottom) return &m;
    return nullptr;
}

TRect TLayout::Bounds() const {
    if (Monitors.empty()) return {};
    // Growing from the first monitor rather than from an empty rectangle keeps the origin out of
    // the result: (100, 0)-(900, 600) and (900, 50)-(1700, 650) give (100, 0)-(1700, 650).
    TRect r = Monitors.front().Rect;
    for (const TMonitor& m : Monitors) {
        r.Left = std::min(r.Left, m.Rect.Left);
        r.Top = std::min(r.Top, m.Rect.Top);
        r.Right = std::max(r.Right, m.Rect.Right);
        r.Bottom = std::max(r.Bottom, m.Rect.Bottom);
    }
    return r;
}

std::optional<TLayout> QueryLayout(Display* display) {
    int events = 0, errors = 0, major = 0, minor = 0;
    // XRRGetMonitors came with RandR 1.5, so an older server gives no layout at all.
    if (!XRRQueryExtension(display, &events, &errors) || !XRRQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 5))
        return std::nullopt;
    // The server polls its outputs, as a user's `xrandr` query makes it do:
    // an output of the dummy driver that was given a mode reads as
    // connected only after that, and Wine and the Linux host take a
    // disconnected output for no monitor.
    if (XRRScreenResources* polled = XRRGetScreenResources(display, DefaultRootWindow(display)))
        XRRFreeScreenResources(polled);
    TLayout layout;
    // The root window's size as the server has it now: Xlib's screen size is
    // what it was when the connection was made.
    const int screen = DefaultScreen(display);
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, RootWindow(display, screen), &root, &x, &y, &width, &height, &border, &depth))
        return std::nullopt;
    layout.Width = static_cast<int>(width);
    layout.Height = static_cast<int>(height);
    int count = 0;
    // True asks for active monitors only. An output turned off therefore drops out of the list,
    // which Find and ApplyLayout take as the sign that it is off.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        char* name = XGetAtomName(display, m.name);
        // RandR gives a position and a size, the rectangle wants exclusive edges: x 3104 with
        // width 800 becomes Left 3104, Right 3904.
        layout.Monitors.push_back({name ? name : "", {m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
        if (name) XFree(name);
    }
    if (monitors) XRRFreeMonitors(monitors);
    return layout;
}

// Runs xrandr as a process with its own connection, so a caller sees the result on its display
// through WaitForLayout. A failed run is recorded as a test failure as well as returned.
bool XRandr(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xrandr"};
    argv.insert(argv.end(), args.begin(), args.end());
    const e2e::TCommandResult r = e2e::RunCommand(argv, 30s);
    EXPECT_EQ(r.ExitCode, 0) << "xrandr failed: " << r.Output;
    return r.ExitCode == 0;
}

namespace {

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

// Puts the whole layout into one xrandr run: the screen size, every active output the layout lacks
// turned off, then each wanted monitor's mode and place.
bool ApplyLayout(Display* display, const TLayout& layout) {
    const std::optional<TLayout> now = QueryLayout(display);
    if (!now) return false;
    std::vector<std::string> args{"--fb", Size(layout.Width, layout.Height)};
    for (const TMonitor& m : now->Monitors)
        if (!layout.Find(m.Output)) args.insert(args.end(), {"--output", m.Output, "--off"});
    for (const TMonitor& m : layout.Monitors) {
        args.insert(args.end(), {"--output", m.Output, "--mode", Size(m.Rect.Width(), m.Rect.Height()), "--pos",
                                 Size(m.Rect.Left, m.Rect.Top)});
        if (m.Primary) args.push_back("--primary");
    }
    if (!XRandr(args)) return false;
    // An empty result compares unequal to the layout, so a failed last query gives false, as does
    // a layout still different when the time is up.
    return WaitForLayout(display, [&](const TLayout& l) { return l == layout; }) == layout;
}

// Returns the last layout read even when the condition was never met, so the caller has to test it
// again; empty when the last query failed.
std::optional<TLayout> WaitForLayout(Display* display, const std::function<bool(const TLayout&)>& condition) {
    std::optional<TLayout> last;
    e2e::WaitUntil(
        [&] {
            last = QueryLayout(display);
            return last && condition(*last);
        },
        30s, 50ms);
    return last;
}

TRect Moved(const TRect& r, int dx, int dy) { return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

// The rectangle has to lie inside the picture, since At does not check its range. Pixels are
// appended row by row, the order At reads them in.
linuxhost::TPicture Crop(const linuxhost::TPicture& picture, const TRect& rect) {
    linuxhost::TPicture part{rect.Width(), rect.Height(), {}};
    part.Pixels.reserve(static_cast<std::size_t>(rect.Width()) * rect.Height());
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x) part.Pixels.push_back(picture.At(x, y));
    return part;
}

std::string PrimaryOnlyProblem(Display* display, const TLayout& layout, const TRect& area) {
    const std::optional<linuxhost::TPicture> screen = linuxhost::Capture(display, DefaultRootWindow(display));
    // While a change is under way the captured size can differ from the layout's; stopping here
    // also keeps a crop of the layout's area within the picture.
    if (!screen || screen->Width != layout.Width || screen->Height != layout.Height)
        return "the screen cannot be read at its size";
    const linuxhost::TPicture inside = Crop(*screen, area);
    // The crop starts at its own (0, 0), so the primary moves with it: with an area from (100,
    // 50), a primary at (900, 50)-(1700, 650) becomes (800, 0)-(1600, 600). The layout must have a
    // primary.
    const TRect primary = Moved(layout.Primary()->Rect, -area.Left, -area.Top);
    const std::string face = linuxhost::FaceProblem(inside, primary);
    if (!face.empty()) return "on the primary monitor " + Describe(layout.Primary()->Rect) + ": " + face;
    if (!linuxhost::BlackOutside(inside, primary)) return "not black outside the primary monitor";
    return "";
}

std::string Describe(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

// Gives, for example, "screen 1600 x 600: A (0, 0)-(800, 600) B (primary) (800, 0)-(1600, 600)".
std::string Describe(const TLayout& layout) {
    std::ostringstream text;
    text << "screen " << layout.Width << " x " << layout.Height << ":";
    for (const TMonitor& m : layout.Monitors)
        text << " " << m.Output << (m.Primary ? " (primary) " : " ") << Describe(m.Rect);
    return text.str();
}

// Connects to the server DISPLAY names instead of starting one. Failure is told through Problem,
// which the fixture checks before it uses Initial; the connection may be open even then.
TMonitorsDisplay::TMonitorsDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (!name) {
        Problem = "DISPLAY is not set: these tests run on the monitors server that tools/test starts";
        return;
    }
    Dpy = XOpenDisplay(name);
    if (!Dpy) {
        Problem = std::string("cannot open display ") + name;
        return;
    }
    const std::optional<TLayout> layout = QueryLayout(Dpy);
    if (!layout || layout->Monitors.size() < 3 || !layout->Primary())
        Problem = std::string("display ") + name + " does not have three monitors with a primary one (" +
                  (layout ? Describe(*layout) : "no RandR 1.5") + "): run on the monitors server of tools/test";
    else Initial = *layout;
}

TMonitorsDisplay::~TMonitorsDisplay() {
    if (Dpy) XCloseDisplay(Dpy);
}

}  // namespace lumenface::monitors
