/*
 * Draws an analog clock frame in one pass: dots, then hands, then a centre dot, each followed by
 * recording the area it touched, widened by the glow margin. The free functions hold the geometry
 * as plain arithmetic on angles, outlines and centres, and the renderer's methods turn their
 * results into pixels and records. DrawFace sets the margin and advances the history before the
 * dial is drawn, then flushes the canvas and hands over to the base class. Angles run clockwise
 * from 12 o'clock and screen y grows downward, so vertical offsets are subtracted.
 */
#include "rrAnalogClock.h"

#include <cmath>
#include <numbers>

namespace lumenface {

// With l = 150 and w = 10 the hour hand is 1 pixel to either side at the centre, 10 at 90 pixels
// out, and ends in a point at 105.
const std::array<THandStation, 3> HourHandOutline{{{0.0, 0.1}, {0.6, 1.0}, {0.7, 0.0}}};
const std::array<THandStation, 3> MinuteHandOutline{{{0.0, 0.1}, {0.9, 0.5}, {1.0, 0.0}}};
const std::array<THandStation, 2> SecondHandOutline{{{0.0, 0.1}, {1.0, 0.1}}};

namespace {

// HandPolygon scales by this and DrawHand passes the same value to the fill; the two must agree or
// the hands change size.
constexpr std::int32_t SubpixelFactor = 6;

}  // namespace

std::int32_t Nearest(double x) {
    // nearbyint honours the current rounding mode, which is left at its
    // default, round to nearest with ties to even.
    return static_cast<std::int32_t>(std::nearbyint(x));
}

std::int32_t AnalogGlowMargin(std::int32_t glowRadius, std::int32_t afterglow) {
    // Multiplying first keeps the precision: radius 5 and afterglow 50 give 5 * 150 / 50 = 15.
    return glowRadius * (afterglow + 100) / 50;
}

TPoint DotCentre(std::int32_t x, std::int32_t y, std::int32_t d, std::int32_t i, std::int32_t n) {
    const double theta = i * 2 * std::numbers::pi / n;
    return {x + Nearest(std::sin(theta) * d), y - Nearest(std::cos(theta) * d)};
}

THandAngles HandAngles(DATE t) {
    THandAngles angles;
    // A DATE counts days, so the hour hand turns twice per unit: 06:00 is 0.25, giving 0.5 of a
    // turn, 180 degrees.
    angles.Hour = Frac(t * 2) * 360;
    angles.Minute = Frac(t * 24) * 360;
    // The whole seconds. The frame time is first taken to the millisecond it
    // stands for: a DATE of a whole second times 86400 can fall a hair below
    // it, and plain truncation would show the previous second.
    const double s = std::trunc(std::nearbyint(t * 86400000) / 1000);
    // Should rounding leave a full minute just under a whole turn, the angle is nearly 360, which
    // points the same way as 0.
    angles.Second = Frac(s / 86400 * 24 * 60) * 360;
    return angles;
}

THandDirection HandDirection(double alpha) {
    const double phi = (90 - alpha) * std::numbers::pi / 180;
    return {std::cos(phi), std::sin(phi)};
}

std::vector<TPoint> HandPolygon(std::int32_t x, std::int32_t y, std::int32_t l, std::int32_t w,
                                double alpha, const THandStation* outline, std::int32_t n) {
    std::vector<TPoint> points;
    HandPolygon(x, y, l, w, alpha, outline, n, points);
    return points;
}

// n is the index of the last station, not their count, so outline must hold n + 1 entries.
void HandPolygon(std::int32_t x, std::int32_t y, std::int32_t l, std::int32_t w, double alpha,
                 const THandStation* outline, std::int32_t n, std::vector<TPoint>& points) {
    const THandDirection dir = HandDirection(alpha);
    const double c = dir.C;
    const double s = dir.S;
    points.resize(static_cast<std::size_t>(2 * n + 2));
    for (std::int32_t i = 0; i <= n; ++i) {
        const double a = l * outline[i].Along;
        const double across = w * outline[i].Across;
        // The axis is (c, s) and its normal (-s, c), both with y upward; at 12 o'clock the first
        // side is therefore the left one.
        const double dx = c * a - s * across;
        const double dy = s * a + c * across;
        points[static_cast<std::size_t>(i)] = {Nearest(SubpixelFactor * (x + dx)),
                                               Nearest(SubpixelFactor * (y - dy))};
        // The same station mirrored to the other side of the axis.
        points[static_cast<std::size_t>(2 * n + 1 - i)] = {
            Nearest(SubpixelFactor * (x + dx + 2 * s * across)),
            Nearest(SubpixelFactor * (y - dy + 2 * c * across))};
    }
}

std::array<TPoint, 4> HandBox(std::int32_t x, std::int32_t y, std::int32_t m, std::int32_t lm,
                              std::int32_t wm, double c, double s) {
    const auto corner = [&](double u, double v) {
        return TPoint{Nearest(x + u * c - v * s), Nearest(y - u * s - v * c)};
    };
    // The corners go round the perimeter, so they form a rectangle and not a crossed shape.
    return {corner(-m, -wm), corner(lm, -wm), corner(lm, wm), corner(-m, wm)};
}

void TAnalogClockRenderer::RecordBox(std::int32_t x, std::int32_t y, std::int32_t rx,
                                     std::int32_t ry) {
    RecordRect(x - rx, y - ry, x + rx, y + ry);
}

void TAnalogClockRenderer::RecordHandBox(std::int32_t x, std::int32_t y, std::int32_t m,
                                         std::int32_t lm, std::int32_t wm, double c, double s) {
    std::array<TPoint, 4> corners = HandBox(x, y, m, lm, wm, c, s);
    RecordPolygon(corners.data(), static_cast<std::int32_t>(corners.size()));
}

void TAnalogClockRenderer::DrawDots(std::int32_t x, std::int32_t y, std::int32_t d,
                                    std::int32_t n, std::int32_t r) {
    // Callers pass a fraction of the radius, which is 0 for small dials (49 / 50), and the dot
    // would vanish.
    if (r < 1) r = 1;
    for (std::int32_t i = 0; i < n; ++i) {
        const TPoint p = DotCentre(x, y, d, i, n);
        MemDC->Ellipse({p.X - r, p.Y - r, p.X + r, p.Y + r});
        RecordBox(p.X, p.Y, GlowMargin + r, GlowMargin + r);
    }
}

void TAnalogClockRenderer::DrawHand(const TPixelSurface& surface, COLORREF color, std::int32_t x,
                                    std::int32_t y, std::int32_t l, std::int32_t w, double alpha,
                                    const THandStation* outline, std::int32_t n) {
    std::vector<TPoint>& points = HandPoints;
    HandPolygon(x, y, l, w, alpha, outline, n, points);
    FillFramePolygon(surface, points.data(), static_cast<std::int32_t>(points.size()), color,
                     SubpixelFactor);
    const THandDirection dir = HandDirection(alpha);
    const std::int32_t m = GlowMargin;
    // The box uses the full l even for the hour hand, whose outline stops at 0.7 of it.
    RecordHandBox(x, y, m, l + m, w + m, dir.C, dir.S);
}

void TAnalogClockRenderer::DrawDial(const TPixelSurface& surface, DATE t) {
    TCanvas& dc = *MemDC;
    const std::int32_t x = OriginX;
    const std::int32_t y = OriginY;
    const std::int32_t r = Radius;

    {
        const TSelectedColor minuteDots(dc, MinuteDotColor);
        DrawDots(x, y, r, 60, r / 50);
    }
    {
        // On every fifth minute dot, covering it.
        const TSelectedColor hourDots(dc, HourDotColor);
        DrawDots(x, y, r, 12, r / 25);
    }

    // Stays selected to the end of the function because the centre dot is drawn with it; the hands
    // get their colour as an argument.
    const TSelectedColor hands(dc, HandColor);
    const std::int32_t w = r / 15;
    const THandAngles angles = HandAngles(t);
    DrawHand(surface, HandColor, x, y, r, w, angles.Hour, HourHandOutline.data(), 2);
    DrawHand(surface, HandColor, x, y, r, w, angles.Minute, MinuteHandOutline.data(), 2);
    if (DisplaySeconds)
        DrawHand(surface, HandColor, x, y, r, w, angles.Second, SecondHandOutline.data(), 1);

    const std::int32_t d = r / 50;
    dc.Ellipse({x - d, y - d, x + d, y + d});
    RecordBox(x, y, d + GlowMargin, d + GlowMargin);
}

void TAnalogClockRenderer::DrawFace() {
    const TPixelSurface surface = Surface();
    // Must precede DrawDial, whose every recorded box is widened by this value.
    GlowMargin = AnalogGlowMargin(GlowRadius(), Afterglow);
    AdvanceHistory();
    DrawDial(surface, FrameTime);
    MemDC->Flush();  // the ellipses reach the pixels before glow and afterglow read them
    TClockBitmapRenderer::DrawFace();
}

}  // namespace lumenface
