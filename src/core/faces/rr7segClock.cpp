/*
 * Draws the time as slanted seven-segment digits with a colon. Free functions work out the
 * geometry in 64 bits and saturate the results; DrawDigits takes its positions from DigitLayout,
 * fills each lit segment as a polygon and draws the colon on the canvas. It then records one box
 * for the whole clock in the region history. DrawFace wraps this with the colour selection, a
 * flush and the base class's caption.
 */
#include "rr7segClock.h"

#include <algorithm>
#include <limits>

#include "IntMath.h"

namespace lumenface {

// Vertices are percentages of the digit size, with y rising from the baseline, and Count says how
// many are in use. The position of an outline here is its bit number in DigitPatterns, so the two
// tables must keep the same order.
const std::array<TSegmentOutline, 7> SegmentOutlines{{
    {{{{5, 3}, {15, 13}, {44, 13}, {53, 2}, {51, 0}, {8, 0}}}, 6},                    // bottom bar
    {{{{11, 53}, {19, 58}, {48, 58}, {54, 53}, {54, 50}, {47, 45}, {17, 45}, {11, 50}}}, 8},  // middle bar
    {{{{14, 98}, {16, 100}, {57, 100}, {60, 98}, {51, 87}, {24, 87}}}, 6},            // top bar
    {{{{3, 4}, {0, 11}, {5, 47}, {9, 50}, {17, 42}, {14, 14}}}, 6},                   // lower left
    {{{{9, 54}, {5, 60}, {10, 94}, {12, 96}, {22, 86}, {19, 61}}}, 6},                // upper left
    {{{{49, 60}, {53, 85}, {62, 96}, {67, 90}, {63, 57}, {57, 52}}}, 6},              // upper right
    {{{{45, 14}, {48, 43}, {56, 50}, {63, 46}, {58, 8}, {55, 4}}}, 6},                // lower right
}};

// Indexed by digit value; bit k lights outline k. For 1, 96 = 32 + 64 lights the two right
// segments, and 7 adds the top bar with 4.
const std::array<std::uint8_t, 10> DigitPatterns{125, 96, 47, 103, 114, 87, 95, 100, 127, 119};

namespace {

// SegmentPolygon scales its points by this and DrawDigit passes the same factor to the fill, so
// both must use one value.
constexpr std::int32_t SubpixelFactor = 6;

}  // namespace

TDigitLayout DigitLayout(std::int32_t width, std::int32_t height, std::int32_t digitHeight,
                         bool displaySeconds, std::int32_t margin) {
    // Worked in 64 bits so that huge frames cannot overflow; the results equal
    // the 32-bit formulas wherever those do not overflow, and are held to the
    // 32-bit range where they would.
    const std::int64_t H = digitHeight;
    const std::int64_t h = H / 2;
    const std::int64_t A = 7 * H / 8;
    const std::int64_t a = 7 * h / 8;
    const std::int64_t G = H / 4;
    // Four large digits, the colon gap and, if shown, two half-size digits. A digit height of 200
    // gives A = 175, a = 87 and G = 50, so T is 750, or 924 with seconds; in a width of 1920 the
    // latter starts at 498.
    const std::int64_t T = 4 * A + G + (displaySeconds ? 2 * a : 0);
    const std::int64_t ox = (std::int64_t{width} - T) / 2;
    // This is the baseline, the digits' lower edge: height 1080 and digits of 200 give 640, so
    // they span 440 to 640, centred.
    const std::int64_t oy = (std::int64_t{height} + H) / 2;
    const std::int64_t m = margin;

    TDigitLayout layout;
    layout.H = Saturate32(H);
    layout.SmallH = Saturate32(h);
    layout.Advance = Saturate32(A);
    layout.SmallAdvance = Saturate32(a);
    layout.Gap = Saturate32(G);
    layout.Total = Saturate32(T);
    layout.OriginX = Saturate32(ox);
    layout.OriginY = Saturate32(oy);
    // Slot 2 is the colon's, at the start of the gap; slots 5 and 6 are the seconds, filled in
    // even when seconds are off.
    layout.X = {Saturate32(ox),         Saturate32(ox + A),         Saturate32(ox + 2 * A),
                Saturate32(ox + 2 * A + G), Saturate32(ox + 3 * A + G), Saturate32(ox + 4 * A + G),
                Saturate32(ox + 4 * A + G + a)};
    // The box keeps room for the seconds whether shown or not, and reaches two digit heights above
    // the baseline, with the margin added on every side.
    layout.Record = {Saturate32(ox - m), Saturate32(oy - 2 * H - m), Saturate32(ox + 4 * A + G + 2 * a + m),
                     Saturate32(oy + m)};
    return layout;
}

std::vector<TPoint> SegmentPolygon(std::int32_t k, std::int32_t x, std::int32_t y,
                                   std::int32_t sizeX, std::int32_t sizeY, std::int32_t slant) {
    std::vector<TPoint> points;
    SegmentPolygon(k, x, y, sizeX, sizeY, slant, points);
    return points;
}

void SegmentPolygon(std::int32_t k, std::int32_t x, std::int32_t y, std::int32_t sizeX,
                    std::int32_t sizeY, std::int32_t slant, std::vector<TPoint>& points) {
    // k must be 0 to 6; it is not checked here.
    const TSegmentOutline& outline = SegmentOutlines[static_cast<std::size_t>(k)];
    const std::int64_t s = std::int64_t{slant} - 10;  // beyond the outlines' own lean
    const std::int64_t f = SubpixelFactor;
    points.resize(static_cast<std::size_t>(outline.Count));
    for (std::int32_t i = 0; i < outline.Count; ++i) {
        const TPoint v = outline.Vertices[static_cast<std::size_t>(i)];
        // The last term shears the outline in proportion to height. At slant 10 it is 0; at slant
        // 20 with sizeY 200, a vertex at 100 moves 6 * 100 * 200 * 10 / 10000 = 120 subpixels, or
        // 20 pixels.
        const std::int64_t px =
            f * v.X * sizeX / 100 + f * x + f * v.Y * sizeY * s / 10000;
        const std::int64_t py = f * y - f * v.Y * sizeY / 100;
        points[static_cast<std::size_t>(i)] = {Saturate32(px), Saturate32(py)};
    }
}

std::array<TRect, 2> ColonDots(std::int32_t x, std::int32_t y, std::int32_t size,
                               std::int32_t slant) {
    // A size of 200 gives u = 166, a dot radius of 16 and centres 66 and 132 above the baseline.
    const std::int64_t u = std::int64_t{10} * size / 12;
    const std::int64_t r = u / 10;
    std::array<TRect, 2> dots{};
    const std::int64_t heights[2] = {4 * u / 10, 8 * u / 10};  // lower, then upper
    for (int i = 0; i < 2; ++i) {
        // The colon takes the full slant; the digits only slant - 10.
        const std::int64_t cx = x + slant * heights[i] / 100;
        const std::int64_t cy = y - heights[i];
        dots[static_cast<std::size_t>(i)] = {Saturate32(cx - r), Saturate32(cy - r), Saturate32(cx + r),
                                             Saturate32(cy + r)};
    }
    return dots;
}

void T7segClockRenderer::DrawDigit(const TPixelSurface& surface, std::int32_t x, std::int32_t y,
                                   std::int32_t sizeX, std::int32_t sizeY, std::int32_t slant,
                                   std::uint8_t pattern, COLORREF color) {
    for (std::int32_t k = 0; k < 7; ++k) {
        if ((pattern & (1u << k)) == 0) continue;
        // The buffer is a member so that its storage is reused from segment to segment and frame
        // to frame.
        std::vector<TPoint>& points = SegmentPoints;
        SegmentPolygon(k, x, y, sizeX, sizeY, slant, points);
        FillFramePolygon(surface, points.data(), static_cast<std::int32_t>(points.size()), color,
                         SubpixelFactor);
    }
}

void T7segClockRenderer::DrawColon(TCanvas& dc, std::int32_t x, std::int32_t y,
                                   std::int32_t size, std::int32_t slant) {
    // The dots are given no colour here; they rely on the one DrawFace has selected on the canvas.
    for (const TRect& dot : ColonDots(x, y, size, slant)) dc.Ellipse(dot);
}

void T7segClockRenderer::DrawDigits(const TPixelSurface& surface) {
    // Passing the glow radius as the margin makes the recorded box take in the blur's reach around
    // the digits.
    const TDigitLayout layout =
        DigitLayout(Width, Height, DigitHeight, DisplaySeconds, GlowRadius());
    OriginX = layout.OriginX;
    OriginY = layout.OriginY;

    const std::int32_t y = OriginY;
    const std::int32_t H = layout.H;
    const std::int32_t h = layout.SmallH;
    const auto digit = [&](std::int32_t x, std::int32_t size, std::int32_t value) {
        DrawDigit(surface, x, y, size, size, Slant, DigitPatterns[static_cast<std::size_t>(value)],
                  DigitColor);
    };

    const TSystemTime& t = LocalTime;
    // Below 10 the hour tens slot stays empty and nothing else moves.
    if (t.Hour >= 10) digit(layout.X[0], H, (t.Hour / 10) % 10);
    digit(layout.X[1], H, t.Hour % 10);
    if (ColonLit(t, DisplaySeconds)) DrawColon(*MemDC, layout.X[2], y, H, Slant);
    digit(layout.X[3], H, (t.Minute / 10) % 10);
    digit(layout.X[4], H, t.Minute % 10);
    if (DisplaySeconds) {
        // The small digits stand on the same baseline as the large ones.
        digit(layout.X[5], h, (t.Second / 10) % 10);
        digit(layout.X[6], h, t.Second % 10);
    }

    // Advancing empties the slot it moves to, so it must come before recording; the other way
    // round, the box would join the previous frame's slot. Both calls do nothing while Recording
    // is off, as in the second drawing after a glow pass.
    AdvanceHistory();
    RecordRect(layout.Record.Left, layout.Record.Top, layout.Record.Right, layout.Record.Bottom);
}

void T7segClockRenderer::DrawFace() {
    {
        // The braces end this object's life before the flush and the caption.
        const TSelectedColor color(*MemDC, DigitColor);
        DrawDigits(Surface());
    }
    MemDC->Flush();  // the colon reaches the pixels before glow and afterglow read them
    TClockBitmapRenderer::DrawFace();
}

}  // namespace lumenface
