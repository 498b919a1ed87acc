// The seven-segment face: italic digits filled as antialiased polygons in
// sixths of a pixel, half-size seconds, and a two-dot colon.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ColonBlink.h"
#include "Renderer.h"

namespace lumenface {

// The digit cell is 67 x 100 units, x rightward and y upward from the
// baseline; bit k of a digit pattern lights SegmentOutlines[k].
struct TSegmentOutline {
    std::array<TPoint, 8> Vertices;
    std::int32_t Count;
};

extern const std::array<TSegmentOutline, 7> SegmentOutlines;
extern const std::array<std::uint8_t, 10> DigitPatterns;

// Where one frame's display goes.
struct TDigitLayout {
    std::int32_t H;        // large digit size
    std::int32_t SmallH;   // seconds digit size (h)
    std::int32_t Advance;  // A: from one large digit to the next
    std::int32_t SmallAdvance;  // a: between the two seconds digits
    std::int32_t Gap;      // G: room for the colon
    std::int32_t Total;    // T: the display's width
    std::int32_t OriginX;  // left edge of the hour tens cell
    std::int32_t OriginY;  // the baseline
    // Left edges of hour tens, hour units, colon, minute tens, minute units,
    // second tens, second units.
    std::array<std::int32_t, 7> X;
    // What the frame records: the whole display, seconds included whether
    // shown or not, up to twice the digit height, widened by the margin.
    TRect Record;
};

TDigitLayout DigitLayout(std::int32_t width, std::int32_t height, std::int32_t digitHeight,
                         bool displaySeconds, std::int32_t margin);

// Segment k of the digit cell at (x, y) (left edge, baseline), mapped to
// sixths of a pixel with the shear slant - 10 beyond the outlines' own lean.
std::vector<TPoint> SegmentPolygon(std::int32_t k, std::int32_t x, std::int32_t y,
                                   std::int32_t sizeX, std::int32_t sizeY, std::int32_t slant);
// The same into points, whose storage is reused.
void SegmentPolygon(std::int32_t k, std::int32_t x, std::int32_t y, std::int32_t sizeX,
                    std::int32_t sizeY, std::int32_t slant, std::vector<TPoint>& points);

// The colon's two dots, lower then upper, as ellipse bounding rectangles.
std::array<TRect, 2> ColonDots(std::int32_t x, std::int32_t y, std::int32_t size,
                               std::int32_t slant);

class T7segClockRenderer : public TClockBitmapRenderer {
public:
    using TClockBitmapRenderer::TClockBitmapRenderer;

    void DrawFace() override;
    bool DrawsOnlyThroughCanvas() const override { return true; }

    std::int32_t DigitHeight = 0;
    std::int32_t Slant = 0;
    COLORREF DigitColor = 0;

protected:
    void DrawDigits(const TPixelSurface& surface);
    void DrawDigit(const TPixelSurface& surface, std::int32_t x, std::int32_t y,
                   std::int32_t sizeX, std::int32_t sizeY, std::int32_t slant,
                   std::uint8_t pattern, COLORREF color);
    // With the brush and pen already selected.
    void DrawColon(TCanvas& dc, std::int32_t x, std::int32_t y, std::int32_t size,
                   std::int32_t slant);

private:
    std::vector<TPoint> SegmentPoints;  // the segment being drawn, reused
};

}  // namespace lumenface
