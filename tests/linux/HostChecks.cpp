// The core's headers before X's (through HostChecks.h), whose macros (None)
// would break them.
#include "CairoCanvas.h"
#include "FaceFactory.h"
#include "IcuLocale.h"
#include "SystemClock.h"
#include "rrAnalogClock.h"

#include "HostChecks.h"

#include <cmath>
#include <sstream>

namespace lumenface::linuxhost {

namespace {

// Takes 0x00RRGGBB with loose bounds, so the blended edge pixels of the caption's letters may
// count too: 0xE0D020 passes, while the face colour 0x2080FF fails on its red, 0x20.
bool IsYellow(std::uint32_t p) { return (p >> 16 & 0xFF) >= 200 && (p >> 8 & 0xFF) >= 200 && (p & 0xFF) <= 60; }

// The analog face's dial for a clock of width x height, from the core.
struct TDial {
    // All in pixels, with X and Y relative to the clock's own top left corner; Margin is how far
    // the glow reaches beyond a dot.
    std::int32_t X, Y, Radius, DotRadius, Margin;
};

// Builds a real analog renderer of the same size and reads its geometry, so the checks follow the
// core when its layout changes. The cast to a reference throws if the settings yield another kind
// of face. The default glow and afterglow decide Margin, so a picture drawn with a wider glow
// needs another dial.
TDial DialFor(std::int32_t width, std::int32_t height) {
    TCairoCanvasFactory canvases;
    TIcuLocale locale;
    TSystemClock clock;
    TClockSettings settings = DefaultSettings();
    settings.FaceKind = StoredFaceKind(TFaceKind::Analog);
    const auto renderer = CreateClockRenderer(settings, TRect{0, 0, width, height}, {canvases, locale, clock});
    const auto& face = dynamic_cast<const TAnalogClockRenderer&>(*renderer);
    return {face.OriginX, face.OriginY, face.Radius, face.Radius / 25,
            AnalogGlowMargin(face.GlowRadius(), face.Afterglow)};
}

}  // namespace

// Gathers the faults of every check into one string instead of stopping at the first, so a failed
// test shows them together. Coordinates in the messages are relative to the clock, not to the
// picture.
std::string FaceProblem(const TPicture& picture, const TRect& clock) {
    std::ostringstream problem;
    const TDial dial = DialFor(clock.Width(), clock.Height());
    const auto at = [&](std::int32_t x, std::int32_t y) { return picture.At(clock.Left + x, clock.Top + y); };
    for (int i = 0; i < 12; ++i) {
        const TPoint c = DotCentre(dial.X, dial.Y, dial.Radius, i, 12);
        if (at(c.X, c.Y) != FaceColor)
            problem << "hour dot " << i << " at (" << c.X << ", " << c.Y << ") is " << std::hex << at(c.X, c.Y)
                    << std::dec << "; ";
    }
    // Beyond the dots and their glow, inside the clock: black.
    const double ring = dial.Radius + dial.DotRadius + dial.Margin + 4;
    // Walks a circle just beyond the glow, one point a degree. Points off the clock are skipped,
    // as is its bottom eighth, where the caption may lie: at 800 x 600, rows 525 and below. One
    // stray pixel is enough to report.
    for (int step = 0; step < 360; ++step) {
        const double angle = step * 3.14159265358979323846 / 180;
        const int x = dial.X + static_cast<int>(std::lround(std::sin(angle) * ring));
        const int y = dial.Y - static_cast<int>(std::lround(std::cos(angle) * ring));
        if (x < 0 || y < 0 || x >= clock.Width() || y >= clock.Height() - clock.Height() / 8) continue;
        if (at(x, y) != 0) {
            problem << "outside the dial (" << x << ", " << y << ") is " << std::hex << at(x, y) << std::dec << "; ";
            break;
        }
    }
    // The caption: yellow in the lower-right corner, not in the 5-pixel margin.
    const int w = clock.Width(), h = clock.Height();
    // At 800 x 600 this scans columns 400 to 799 of rows 540 to 599; yellow from column 795 or row
    // 595 on is in the margin.
    int yellow = 0, inMargin = 0;
    for (int y = h - h / 10; y < h; ++y)
        for (int x = w / 2; x < w; ++x) {
            if (!IsYellow(at(x, y))) continue;
            ++yellow;
            if (x >= w - 5 || y >= h - 5) ++inMargin;
        }
    if (yellow < 10) problem << "no yellow caption at the lower right (" << yellow << " pixels); ";
    if (inMargin > 0) problem << inMargin << " caption pixels in the margin; ";
    // The lower right corner is left out because the caption is there.
    for (const auto& [x0, y0] : {std::pair{0, 0}, {w - 30, 0}, {0, h - 30}})
        for (int y = y0; y < y0 + 30; ++y)
            for (int x = x0; x < x0 + 30; ++x)
                if (at(x, y) != 0) {
                    problem << "corner pixel (" << x << ", " << y << ") is not black; ";
                    // Ends the loop over rows as well, since the break leaves only the inner one:
                    // one report a corner.
                    y = y0 + 30;
                    break;
                }
    return problem.str();
}

// Compares a square of side 2 * reach + 1 around each dot and gives a dot up at its first
// differing pixel.
int SameHourDots(const TPicture& picture, const TPicture& reference, const TRect& clock) {
    const TDial dial = DialFor(clock.Width(), clock.Height());
    const int reach = dial.DotRadius + dial.Margin;
    int same = 0;
    for (int i = 0; i < 12; ++i) {
        const TPoint c = DotCentre(dial.X, dial.Y, dial.Radius, i, 12);
        bool alike = true;
        for (int y = clock.Top + c.Y - reach; alike && y <= clock.Top + c.Y + reach; ++y)
            for (int x = clock.Left + c.X - reach; alike && x <= clock.Left + c.X + reach; ++x)
                alike = picture.At(x, y) == reference.At(x, y);
        if (alike) ++same;
    }
    return same;
}

// Right and Bottom are exclusive, so column clock.Right must already be black. A clock that fills
// the picture leaves nothing to check and passes.
bool BlackOutside(const TPicture& picture, const TRect& clock) {
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            if ((x < clock.Left || x >= clock.Right || y < clock.Top || y >= clock.Bottom) && picture.At(x, y) != 0)
                return false;
    return true;
}

}  // namespace lumenface::linuxhost
