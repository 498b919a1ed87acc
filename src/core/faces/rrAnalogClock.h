// The analog face: a ring of minute and hour dots, three hands filled as
// antialiased polygons in sixths of a pixel, and a centre dot.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Renderer.h"

namespace lumenface {

// One station of a hand's outline: Along is a fraction of the hand's length,
// Across a multiple of its width parameter W on either side of the axis.
struct THandStation {
    double Along;
    double Across;
};

extern const std::array<THandStation, 3> HourHandOutline;
extern const std::array<THandStation, 3> MinuteHandOutline;
extern const std::array<THandStation, 2> SecondHandOutline;

// The nearest integer, ties to even.
std::int32_t Nearest(double x);

// GlowRadius * (Afterglow + 100) div 50: the margin around every shape the
// face records.
std::int32_t AnalogGlowMargin(std::int32_t glowRadius, std::int32_t afterglow);

// Centre of dot i of n on the ring of distance d around (x, y): dot 0 at
// 12 o'clock, the dots running clockwise.
TPoint DotCentre(std::int32_t x, std::int32_t y, std::int32_t d, std::int32_t i, std::int32_t n);

// Hand angles in degrees clockwise from 12 o'clock for the frame time T.
// The hour and minute hands move continuously, the second hand stands on
// whole seconds.
struct THandAngles {
    double Hour;
    double Minute;
    double Second;
};
THandAngles HandAngles(DATE t);

// The hand's direction: cos and sin of (90 - alpha) degrees.
struct THandDirection {
    double C;
    double S;
};
THandDirection HandDirection(double alpha);

// The 2n + 2 points, in sixths of a pixel, of the hand of length l and width
// parameter w at alpha degrees around (x, y): centre to tip along one side,
// then back along the other.
std::vector<TPoint> HandPolygon(std::int32_t x, std::int32_t y, std::int32_t l, std::int32_t w,
                                double alpha, const THandStation* outline, std::int32_t n);
// The same into points, whose storage is reused.
void HandPolygon(std::int32_t x, std::int32_t y, std::int32_t l, std::int32_t w, double alpha,
                 const THandStation* outline, std::int32_t n, std::vector<TPoint>& points);

// The hand's bounding rectangle in its own frame, from m behind the centre to
// lm (= L + m) along the axis and wm (= W + m) to each side, as four corners
// in whole pixels.
std::array<TPoint, 4> HandBox(std::int32_t x, std::int32_t y, std::int32_t m, std::int32_t lm,
                              std::int32_t wm, double c, double s);

class TAnalogClockRenderer : public TClockBitmapRenderer {
public:
    using TClockBitmapRenderer::TClockBitmapRenderer;

    void DrawFace() override;
    bool DrawsOnlyThroughCanvas() const override { return true; }

    std::int32_t Radius = 0;
    COLORREF HandColor = 0;
    COLORREF MinuteDotColor = 0;
    COLORREF HourDotColor = 0;
    std::int32_t GlowMargin = 0;

protected:
    // With the brush and pen already selected.
    void DrawDots(std::int32_t x, std::int32_t y, std::int32_t d, std::int32_t n, std::int32_t r);
    void DrawHand(const TPixelSurface& surface, COLORREF color, std::int32_t x, std::int32_t y,
                  std::int32_t l, std::int32_t w, double alpha, const THandStation* outline,
                  std::int32_t n);
    void RecordHandBox(std::int32_t x, std::int32_t y, std::int32_t m, std::int32_t lm,
                       std::int32_t wm, double c, double s);
    void RecordBox(std::int32_t x, std::int32_t y, std::int32_t rx, std::int32_t ry);

private:
    void DrawDial(const TPixelSurface& surface, DATE t);

    std::vector<TPoint> HandPoints;  // the hand being drawn, reused from hand to hand
};

}  // namespace lumenface
