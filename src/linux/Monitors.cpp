/*
 * Asks XRandR for the primary monitor's rectangle, cuts it to the X screen, and converts between
 * root coordinates and ones that start at the primary monitor's corner. QueryMonitors supplies the
 * TMonitors; FullScreenLayout passes it through MetricsOf to the core's geometry and shifts the
 * resulting window back. A missing or empty XRandR answer leads to a fallback, not an error.
 */
#include "Monitors.h"

#include <X11/extensions/Xrandr.h>

#include <memory>
#include <optional>

namespace lumenface {
namespace {

struct TScreenResourcesFree {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct TOutputInfoFree {
    void operator()(XRROutputInfo* info) const { XRRFreeOutputInfo(info); }
};
struct TCrtcInfoFree {
    void operator()(XRRCrtcInfo* info) const { XRRFreeCrtcInfo(info); }
};

// The rectangle the output shows, when it shows one.
std::optional<TRect> OutputRect(Display* display, XRRScreenResources* resources, RROutput output) {
    const std::unique_ptr<XRROutputInfo, TOutputInfoFree> info(XRRGetOutputInfo(display, resources, output));
    // A connected output can be switched off; it then has no CRTC and so no place on the screen.
    if (!info || info->crtc == 0 || info->connection == RR_Disconnected) return std::nullopt;
    const std::unique_ptr<XRRCrtcInfo, TCrtcInfoFree> crtc(XRRGetCrtcInfo(display, resources, info->crtc));
    if (!crtc || crtc->width == 0 || crtc->height == 0) return std::nullopt;
    return TRect{crtc->x, crtc->y, crtc->x + static_cast<std::int32_t>(crtc->width),
                 crtc->y + static_cast<std::int32_t>(crtc->height)};
}

std::optional<TRect> PrimaryRect(Display* display, int screen) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 3))
        return std::nullopt;  // no primary output before 1.3
    const Window root = RootWindow(display, screen);
    // The Current call returns what the server already knows, without probing the hardware for
    // changes, which can be slow.
    const std::unique_ptr<XRRScreenResources, TScreenResourcesFree> resources(
        XRRGetScreenResourcesCurrent(display, root));
    if (!resources) return std::nullopt;
    // A primary output that is set but shows nothing falls through to the loop, as an unset one
    // (0) does.
    if (const RROutput primary = XRRGetOutputPrimary(display, root))
        if (const std::optional<TRect> rect = OutputRect(display, resources.get(), primary)) return rect;
    for (int i = 0; i < resources->noutput; ++i)
        if (const std::optional<TRect> rect = OutputRect(display, resources.get(), resources->outputs[i]))
            return rect;
    return std::nullopt;
}

}  // namespace

TMonitors QueryMonitors(Display* display, int screen) {
    TMonitors monitors;
    monitors.Screen = {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    const std::optional<TRect> primary = PrimaryRect(display, screen);
    // A monitor reaching past the screen (mid-change) is cut to it.
    monitors.Primary = primary ? Intersection(*primary, monitors.Screen) : monitors.Screen;
    if (monitors.Primary.Width() <= 0 || monitors.Primary.Height() <= 0) monitors.Primary = monitors.Screen;
    return monitors;
}

TScreenMetrics MetricsOf(const TMonitors& m) {
    // With the primary monitor at x = 1280, the screen's left edge becomes 0 - 1280 = -1280.
    return {m.Screen.Left - m.Primary.Left, m.Screen.Top - m.Primary.Top, m.Screen.Width(),
            m.Screen.Height(),              m.Primary.Width(),            m.Primary.Height()};
}

TSaverGeometry FullScreenLayout(const TMonitors& m) {
    TSaverGeometry geometry = FullScreenGeometry(MetricsOf(m));
    const TRect& w = geometry.WindowRect;
    // Undoes the shift of MetricsOf: a left edge of -1280 is 0 again. ClockRect is relative to the
    // window, so it stays.
    geometry.WindowRect = {w.Left + m.Primary.Left, w.Top + m.Primary.Top, w.Right + m.Primary.Left,
                           w.Bottom + m.Primary.Top};
    return geometry;
}

}  // namespace lumenface
