/*
 * Draws on small cairo canvases and reads the frame's raw pixels back, comparing them with font
 * file metrics, a slow reference for ellipses, or a second canvas. Most drawing tests fill the
 * frame with a known colour first, so a pixel that still has it was not drawn on. Colours go in as
 * COLORREF values with red in the low byte, while the frame holds red in the third byte, so
 * RGB(255, 0, 0) is read back as 0x00FF0000. Further tests cover the selection and counting of
 * objects, copying to a target surface, and canvases over lent memory.
 */
#include "CairoCanvas.h"
#include "CanvasChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "OSError.h"

namespace lumenface {
namespace {

// Differs from the colours the tests draw over it, so a pixel equal to it counts as untouched.
constexpr std::uint32_t Gray = 0x00808080;

// Stride counts pixels, not bytes. The write goes past cairo, so later drawing also shows that
// cairo takes up pixels changed this way.
void FillRaw(TCanvas& canvas, std::uint32_t pixel) {
    const TPixelSurface s = canvas.Surface();
    std::fill(s.Bits, s.Bits + static_cast<std::size_t>(s.Stride) * s.Height, pixel);
}

// There is no range check: x and y must lie inside the frame.
std::uint32_t At(TCanvas& canvas, int x, int y) {
    const TPixelSurface s = canvas.Surface();
    return s.Bits[y * s.Stride + x];
}

TFontDesc Font(const char* face, std::int32_t height, std::int32_t weight = 0) {
    TFontDesc desc;
    desc.FaceName = face;
    desc.Height = height;
    desc.Weight = weight;
    return desc;
}

// The Windows cell metrics of a font file, read with FreeType directly.
struct TFileMetrics {
    // This and the two heights below are in font units; a height times the em in pixels, divided
    // by UnitsPerEm, gives pixels.
    double UnitsPerEm;
    double WinAscent;
    double WinDescent;
    bool HasNarrowNoBreakSpace;
};

// Uses EXPECT with null checks because ASSERT needs a function returning void. A file that cannot
// be opened fails the test and gives all zeros.
TFileMetrics ReadFileMetrics(const std::string& file) {
    FT_Library library = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0) << file;
    TFileMetrics metrics{};
    if (face) {
        // The table belongs to the face, so its values are copied out before FT_Done_Face.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        EXPECT_NE(os2, nullptr);
        metrics.UnitsPerEm = face->units_per_EM;
        metrics.WinAscent = os2 ? os2->usWinAscent : 0;
        metrics.WinDescent = os2 ? os2->usWinDescent : 0;
        // Glyph index 0 is the font's missing-glyph entry, so any other index means the character
        // is there.
        metrics.HasNarrowNoBreakSpace = FT_Get_Char_Index(face, 0x202F) != 0;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return metrics;
}

// The face name and weight asked for, then the family expected and whether its file is a bold one.
struct TResolution {
    const char* Face;
    std::int32_t Weight;
    const char* Family;
    bool Bold;
};

class FontResolution : public ::testing::TestWithParam<TResolution> {};

TEST_P(FontResolution, ResolvesToTheMetricCompatibleFamily) {
    const TResolution& p = GetParam();
    TCairoCanvas canvas(8, 8);
    const TCanvasObject font = canvas.CreateFont(Font(p.Face, -20, p.Weight));
    ASSERT_NE(font, 0u);
    const TFontMetrics metrics = canvas.FontMetrics(font);
    EXPECT_EQ(metrics.Family, p.Family);
    // Boldness is read off the name of the file chosen, so a regular file standing in for weight
    // 700 fails.
    EXPECT_EQ(metrics.File.find("Bold") != std::string::npos, p.Bold) << metrics.File;
    canvas.DeleteObject(font);
}

INSTANTIATE_TEST_SUITE_P(Faces, FontResolution,
                         ::testing::Values(TResolution{"Arial", 0, "Liberation Sans", false},
                                           TResolution{"Arial", 700, "Liberation Sans", true},
                                           TResolution{"Courier New", 0, "Liberation Mono", false},
                                           TResolution{"Courier New", 700, "Liberation Mono", true}));

struct THeightCase {
    std::int32_t Height;
    // Negative heights: the em in pixels; otherwise the expected cell height.
    std::int32_t Expected;
};

class FontHeight : public ::testing::TestWithParam<THeightCase> {};

TEST_P(FontHeight, CellHeightFollowsTheLogicalFontSemantics) {
    const THeightCase& p = GetParam();
    TCairoCanvas canvas(8, 8);
    const TCanvasObject font = canvas.CreateFont(Font("Arial", p.Height));
    ASSERT_NE(font, 0u);
    canvas.SelectObject(font);
    const TFontMetrics metrics = canvas.FontMetrics(font);
    const TFileMetrics file = ReadFileMetrics(metrics.File);
    // The height of an extent is that of the cell, whatever the text.
    const TSize extent = canvas.TextExtent("Hg");
    EXPECT_EQ(extent.Cy, metrics.Ascent + metrics.Descent);
    if (p.Height < 0) {
        EXPECT_DOUBLE_EQ(metrics.EmSize, p.Expected);
        // Ascent and descent are each rounded on their own, not their sum. With 2048 units to the
        // em and an ascent of 1024, height -33 gives 16.5, rounded to 17.
        EXPECT_EQ(metrics.Ascent, std::lround(p.Expected * file.WinAscent / file.UnitsPerEm));
        EXPECT_EQ(metrics.Descent, std::lround(p.Expected * file.WinDescent / file.UnitsPerEm));
    } else {
        EXPECT_EQ(extent.Cy, p.Expected);
        // A positive height is the whole cell, so the em is worked back from it and stays
        // fractional: if ascent and descent made 1.25 em, a cell of 37 would need an em of 29.6.
        EXPECT_NEAR(metrics.EmSize, p.Expected * file.UnitsPerEm / (file.WinAscent + file.WinDescent), 1e-9);
    }
}

// Height 0 asks for the default size, here a cell of 16 pixels. The other cases cover tiny and
// large ems and two cell heights.
INSTANTIATE_TEST_SUITE_P(Heights, FontHeight,
                         ::testing::Values(THeightCase{-33, 33}, THeightCase{-3, 3}, THeightCase{-200, 200},
                                           THeightCase{37, 37}, THeightCase{12, 12},
                                           THeightCase{0, 16}));

TEST(CairoCanvasText, ExtentWidthIsTheSumOfAdvances) {
    TCairoCanvas canvas(8, 8);
    const TCanvasObject mono = canvas.CreateFont(Font("Courier New", -33));
    canvas.SelectObject(mono);
    const TFontMetrics metrics = canvas.FontMetrics(mono);
    const TSize one = canvas.TextExtent("0");
    // Liberation Mono advances 1229 of 2048 units per character.
    EXPECT_NEAR(one.Cx, 33.0 * 1229 / 2048, 1.0);
    // One digit is about 19.8 pixels wide. If it is measured as 20, ten must give 200, not the 198
    // that rounding only the total would give.
    EXPECT_EQ(canvas.TextExtent("0123456789").Cx, 10 * one.Cx);
    // Empty text still has the full cell height, so a layout can measure a line before it has
    // text.
    EXPECT_EQ(canvas.TextExtent(""), (TSize{0, metrics.Ascent + metrics.Descent}));
    EXPECT_GT(canvas.TextExtent("Monday").Cx, canvas.TextExtent("Mon").Cx);
}

TEST(CairoCanvasText, NarrowNoBreakSpaceHasAGlyph) {
    // Locales put U+202F before AM/PM; the caption font must draw it.
    TCairoCanvas canvas(8, 8);
    const TCanvasObject font = canvas.CreateFont(Font("Arial", -33));
    EXPECT_TRUE(ReadFileMetrics(canvas.FontMetrics(font).File).HasNarrowNoBreakSpace);
    canvas.SelectObject(font);
    // The glyph alone is not enough: the wider extent shows that the character also takes up space
    // when laid out.
    EXPECT_GT(canvas.TextExtent("1:05\u202FPM").Cx, canvas.TextExtent("1:05PM").Cx);
}

TEST(CairoCanvasText, SpacesTheFontLacksAreDrawnAsSpaces) {
    // Liberation Mono has no narrow no-break space; a missing-glyph box
    // before AM/PM would show in the text face.
    TCairoCanvas canvas(400, 60);
    const TCanvasObject font = canvas.CreateFont(Font("Courier New", -33, 700));
    ASSERT_FALSE(ReadFileMetrics(canvas.FontMetrics(font).File).HasNarrowNoBreakSpace)
        << "the font gained the glyph: this test no longer covers the fallback";
    canvas.SelectObject(font);
    canvas.SetTextColor(RGB(255, 255, 255));
    canvas.SetBkColor(0);
    EXPECT_EQ(canvas.TextExtent("1:05\u202FPM"), canvas.TextExtent("1:05 PM"));
    canvas.TextOut(0, 0, "1:05 PM");
    const TPixelSurface s = canvas.Surface();
    // A copy, because s.Bits points at the live frame, which is cleared and drawn again below.
    const std::vector<std::uint32_t> plain(s.Bits, s.Bits + 400 * 60);
    FillRaw(canvas, 0);
    canvas.TextOut(0, 0, "1:05\u202FPM");
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), s.Bits));
}

// A canvas with a font selected and a gray background written through the
// raw pixels (cairo must see them).
struct TTextFixture : ::testing::Test {
    TCairoCanvas Canvas{160, 80};
    TCanvasObject Font = 0;
    // Inside the fixture the member Font hides the function of that name, hence the qualified
    // call. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        FillRaw(Canvas, Gray);
        Font = Canvas.CreateFont(lumenface::Font("Arial", -33));
        ASSERT_NE(Font, 0u);
        Canvas.SelectObject(Font);
        Canvas.SetTextColor(RGB(255, 255, 255));
        Canvas.SetBkColor(RGB(255, 0, 0));
    }
};

TEST_F(TTextFixture, OpaqueFillsExactlyTheCellAtTheTopLeftCorner) {
    Canvas.SetBkMode(TBkMode::Opaque);
    const TSize cell = Canvas.TextExtent("Hg");
    const int x0 = 10, y0 = 7;
    Canvas.TextOut(x0, y0, "Hg");
    int bkPixels = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) {
            // The cell is half open: it starts at the point given to TextOut, and its right and
            // bottom edges lie outside.
            const bool inCell = x >= x0 && x < x0 + cell.Cx && y >= y0 && y < y0 + cell.Cy;
            const std::uint32_t p = At(Canvas, x, y);
            if (inCell) {
                EXPECT_NE(p, Gray) << x << "," << y;
                bkPixels += p == 0x00FF0000;  // red: COLORREF 0x0000FF
            } else {
                ASSERT_EQ(p, Gray) << "outside the cell at " << x << "," << y;
            }
        }
    EXPECT_EQ(At(Canvas, x0, y0), 0x00FF0000u);
    EXPECT_EQ(At(Canvas, x0 + cell.Cx - 1, y0 + cell.Cy - 1), 0x00FF0000u);
    // More than half the cell must be plain background, so the glyphs cover less than the rest.
    EXPECT_GT(bkPixels, cell.Cx * cell.Cy / 2);
}

TEST_F(TTextFixture, TransparentLeavesTheBackgroundAndSitsOnTheBaseline) {
    Canvas.SetBkMode(TBkMode::Transparent);
    Canvas.SetTextColor(RGB(0x12, 0x34, 0x56));
    const TFontMetrics metrics = Canvas.FontMetrics();
    const int x0 = 20, y0 = 9;
    Canvas.TextOut(x0, y0, "H");
    int top = 80, bottom = -1, left = 160, exact = 0, gray = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) {
            const std::uint32_t p = At(Canvas, x, y);
            // Blending must leave the unused top byte at 0, or comparisons with plain 0x00RRGGBB
            // values would fail.
            EXPECT_EQ(p & 0xFF000000u, 0u) << "top byte at " << x << "," << y;
            if (p == Gray) continue;
            EXPECT_NE(p, 0x00FF0000u) << "background drawn in transparent mode";
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            exact += p == 0x00123456;  // fully covered stem pixels: COLORREF with red low
        }
    ASSERT_GE(bottom, 0) << "nothing drawn";
    // The baseline lies Ascent rows below the top of the cell, and the last row of "H" is the one
    // just above it: with an ascent of 30 that is row 9 + 30 - 1 = 38.
    EXPECT_EQ(bottom, y0 + metrics.Ascent - 1);  // "H" stands on the baseline
    EXPECT_GT(top, y0);                           // below the cell's internal leading
    EXPECT_GE(left, x0);
    EXPECT_LE(left, x0 + 4);
    EXPECT_GT(exact, 20);
    // The cell's top row must be untouched over the whole width of the text, which an opaque
    // background would have filled.
    for (int x = x0; x < x0 + Canvas.TextExtent("H").Cx; ++x) gray += At(Canvas, x, y0) == Gray;
    EXPECT_EQ(gray, Canvas.TextExtent("H").Cx);
}

TEST_F(TTextFixture, TextIsAntialiased) {
    Canvas.SetBkMode(TBkMode::Transparent);
    // On black, white text gives equal red, green and blue at any coverage, so a difference
    // between them can only come from subpixel rendering.
    FillRaw(Canvas, 0);
    Canvas.TextOut(4, 4, "Oslo");
    std::set<std::uint32_t> levels;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) {
            const std::uint32_t p = At(Canvas, x, y);
            const std::uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
            EXPECT_TRUE(r == g && g == b) << "colour fringe at " << x << "," << y;  // grayscale
            levels.insert(p);
        }
    // Without antialiasing there would be two levels, black and white.
    EXPECT_GT(levels.size(), 8u);
}

TEST_F(TTextFixture, DrawingOffTheFrameIsClipped) {
    Canvas.SetBkMode(TBkMode::Opaque);
    Canvas.TextOut(-30, -20, "Hg");
    Canvas.TextOut(150, 70, "Hg");
    // Far past the range of cairo's 24.8 fixed-point coordinates. Such text must be dropped, not
    // wrapped round into the frame, which the gray pixel at (80, 40) checks for the call below as
    // well.
    Canvas.TextOut(1 << 30, 1 << 30, "Hg");
    Canvas.TextOut(-(1 << 30), 40, "Hg");
    EXPECT_EQ(At(Canvas, 0, 0), 0x00FF0000u);
    EXPECT_EQ(At(Canvas, 159, 79), 0x00FF0000u);
    EXPECT_EQ(At(Canvas, 80, 40), Gray);
}

struct TEllipseCase {
    TRect Bounds;
};

class EllipseBounds : public ::testing::TestWithParam<TEllipseCase> {};

TEST_P(EllipseBounds, FillsInsideTheRectangleWithoutAntialiasing) {
    const TRect r = GetParam().Bounds;
    TCairoCanvas canvas(64, 48);
    FillRaw(canvas, Gray);
    const TCanvasObject brush = canvas.CreateSolidBrush(RGB(0, 0, 255));
    const TCanvasObject pen = canvas.CreatePen(RGB(255, 0, 0));
    canvas.SelectObject(brush);
    canvas.SelectObject(pen);
    canvas.Ellipse(r);
    int top = 48, bottom = -1, left = 64, right = -1, area = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint32_t p = At(canvas, x, y);
            if (p == Gray) continue;
            // Only the exact brush and pen colours may appear; antialiasing would mix them with
            // the gray.
            ASSERT_TRUE(p == 0x000000FFu || p == 0x00FF0000u) << "blended pixel at " << x << "," << y;
            ASSERT_TRUE(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
                << "outside the rectangle at " << x << "," << y;
            top = std::min(top, y), bottom = std::max(bottom, y);
            left = std::min(left, x), right = std::max(right, x);
            ++area;
            // Symmetric about both axes of the rectangle.
            EXPECT_EQ(At(canvas, r.Left + r.Right - 1 - x, y), p);
            // Row y mirrors to Top + Bottom - 1 - y, the -1 because Bottom is excluded: between 10
            // and 20, row 10 pairs with row 19.
            EXPECT_EQ(At(canvas, x, r.Top + r.Bottom - 1 - y), p);
        }
    EXPECT_EQ(top, r.Top);
    EXPECT_EQ(bottom, r.Bottom - 1);
    EXPECT_EQ(left, r.Left);
    EXPECT_EQ(right, r.Right - 1);
    const double rx = r.Width() / 2.0, ry = r.Height() / 2.0;
    // The error allowed grows with the outline, where whole pixels differ from the true curve. For
    // 20 x 10 the area is about 157, give or take 30.
    EXPECT_NEAR(area, std::numbers::pi * rx * ry, 2 * (rx + ry));
    const int midY = (r.Top + r.Bottom) / 2;
    EXPECT_EQ(At(canvas, r.Left, midY), 0x00FF0000u) << "outline in the pen colour (red)";
    // A rectangle one or two pixels wide or high has no pixel away from the outline, so the brush
    // cannot show.
    if (r.Width() > 2 && r.Height() > 2) {
        EXPECT_EQ(At(canvas, (r.Left + r.Right) / 2, midY), 0x000000FFu) << "inside in the brush colour (blue)";
    }
}

// Even and odd sizes, a circle, a single pixel that is all outline, and a strip 3 wide whose
// middle column takes the brush.
INSTANTIATE_TEST_SUITE_P(Rects, EllipseBounds,
                         ::testing::Values(TEllipseCase{{10, 10, 30, 20}}, TEllipseCase{{5, 5, 25, 25}},
                                           TEllipseCase{{2, 3, 61, 44}}, TEllipseCase{{7, 8, 8, 9}},
                                           TEllipseCase{{20, 4, 23, 40}}));

TEST(CairoCanvasEllipse, EmptyRectangleDrawsNothingAndEdgesClip) {
    TCairoCanvas canvas(32, 32);
    FillRaw(canvas, Gray);
    // One rectangle without width and one without height: neither may leave even an outline.
    canvas.Ellipse({10, 10, 10, 20});
    canvas.Ellipse({10, 10, 20, 10});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(At(canvas, x, y), Gray);
    canvas.Ellipse({-16, -16, 16, 16});  // quarter on the frame, default brush white
    canvas.Ellipse({-100000, 20, 100000, 40});
    // (0, 0) is next to the first ellipse's centre and (31, 31) well inside the second, so both
    // show the brush. (31, 0) lies outside both.
    EXPECT_EQ(At(canvas, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(At(canvas, 31, 31), 0x00FFFFFFu);
    EXPECT_EQ(At(canvas, 31, 0), Gray);
}

// The ellipse's pixels by the rule, one pixel at a time: a pixel is inside
// when its centre lies within the ellipse's half-width of the centre line
// (mirrored so both halves match), the pen takes inside pixels with a
// 4-neighbour outside, the brush the rest.
bool InsideReference(const TRect& r, std::int64_t x, std::int64_t y) {
    const double left = r.Left, right = r.Right, top = r.Top, bottom = r.Bottom;
    // Also turns away an empty rectangle, which holds no pixel, before the divisions by half its
    // size below.
    if (y < top || y >= bottom || x < left || x >= right) return false;
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    // Measures from the pixel's centre, scaled so the top and bottom edges are -1 and 1. For {10,
    // 10, 30, 20} row 10 gives (10.5 - 15) / 5 = -0.9, so q is 0.19 and half about 4.36.
    const double dy = (static_cast<double>(y) + 0.5 - cy) / ((bottom - top) / 2);
    const double q = 1 - dy * dy;
    if (q < 0) return false;
    const double half = (right - left) / 2 * std::sqrt(q);
    const std::int64_t first =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(cx - half - 0.5)), r.Left);
    // The last pixel mirrors the first instead of being rounded by itself, so the halves cannot
    // differ. In the example above first is ceil(15.14) = 16 and last 10 + 30 - 1 - 16 = 23.
    const std::int64_t last = std::int64_t{r.Left} + r.Right - 1 - first;
    return x >= first && x <= last;
}

TEST(CairoCanvasEllipse, PixelsFollowTheRuleForRandomRectangles) {
    constexpr int W = 48, H = 40;
    std::uint32_t seed = 12345;
    // A linear congruential generator in wrapping unsigned arithmetic, so each run tries the same
    // rectangles. The low 8 bits are dropped because they repeat after short periods. The braces
    // around the four calls fix their order.
    const auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int round = 0; round < 400; ++round) {
        // Corners up to 20 pixels past the frame, in either order.
        const TRect r{next(W + 40) - 20, next(H + 40) - 20, next(W + 40) - 20, next(H + 40) - 20};
        TCairoCanvas canvas(W, H);
        FillRaw(canvas, Gray);
        canvas.SelectObject(canvas.CreateSolidBrush(RGB(0, 0, 255)));
        canvas.SelectObject(canvas.CreatePen(RGB(255, 0, 0)));
        canvas.Ellipse(r);
        // The canvas gets the corners as drawn, while the reference needs them sorted; the two
        // must still agree.
        const TRect b{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                      std::max(r.Top, r.Bottom)};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint32_t want = Gray;
                if (InsideReference(b, x, y)) {
                    // Neighbours beyond the frame are judged by the ellipse too, so an ellipse cut
                    // by the frame gets no pen line along the cut.
                    const bool edge = !InsideReference(b, x - 1, y) || !InsideReference(b, x + 1, y) ||
                                      !InsideReference(b, x, y - 1) || !InsideReference(b, x, y + 1);
                    want = edge ? 0x00FF0000u : 0x000000FFu;
                }
                ASSERT_EQ(At(canvas, x, y), want) << "rect " << r.Left << "," << r.Top << ","
                                                   << r.Right << "," << r.Bottom << " at " << x << "," << y;
            }
    }
}

// Every pixel a drawing call changed lies in the boxes the canvas hands over.
TEST(CairoCanvasDrawnArea, HoldsEveryPixelEllipsesAndTextChange) {
    constexpr int W = 200, H = 80;
    TCairoCanvas canvas(W, H);
    const TCanvasObject font = canvas.CreateFont(Font("Arial", -24));
    canvas.SelectObject(font);
    canvas.SetTextColor(RGB(255, 255, 0));
    // The drawing is passed as a callable, so the helper can look at the canvas both before and
    // after it.
    const auto check = [&](const char* what, auto draw) {
        test::ExpectDrawnAreaHoldsWhatIsDrawn(canvas, what, draw);
    };
    // The corners are given in reverse, so the drawn area has to be right for unsorted rectangles
    // as well.
    check("ellipse", [&] { canvas.Ellipse({150, 70, 120, 30}); });
    check("clipped ellipse", [&] { canvas.Ellipse({-30, -30, 20, 20}); });
    canvas.SetBkMode(TBkMode::Transparent);
    check("transparent text", [&] { canvas.TextOut(5, 10, "Wjg\u00c5y"); });
    canvas.SetBkMode(TBkMode::Opaque);
    canvas.SetBkColor(RGB(0, 0, 80));
    // The text starts left of the frame, and the background counts as drawn, not just the glyphs.
    check("opaque text", [&] { canvas.TextOut(-8, 50, "Quiz 12:34"); });
}

TEST(CairoCanvasFill, FillBlackClearsExactlyTheClippedRectangle) {
    TCairoCanvas canvas(20, 10);
    FillRaw(canvas, 0xFFABCDEF);
    // Clipped to columns 0 to 6 and rows 2 to 9. The fill clears the top byte too, which is 0xFF
    // before.
    canvas.FillBlack({-5, 2, 7, 50});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(At(canvas, x, y), (x < 7 && y >= 2) ? 0u : 0xFFABCDEFu);
}

TEST(CairoCanvasState, RestoreBringsBackFontColoursModeBrushAndPen) {
    TCairoCanvas canvas(120, 60);
    const TCanvasObject small = canvas.CreateFont(Font("Arial", -10));
    const TCanvasObject large = canvas.CreateFont(Font("Arial", -30));
    const TCanvasObject brush = canvas.CreateSolidBrush(RGB(1, 2, 3));
    const TCanvasObject pen = canvas.CreatePen(RGB(4, 5, 6));
    canvas.SelectObject(small);
    canvas.SetBkColor(RGB(0, 255, 0));
    canvas.SetBkMode(TBkMode::Opaque);
    canvas.SaveState();
    canvas.SelectObject(large);
    canvas.SelectObject(brush);
    canvas.SelectObject(pen);
    canvas.SetBkColor(RGB(0, 0, 255));
    canvas.SetBkMode(TBkMode::Transparent);
    // A second state is saved on top of the first. The first restore must return to large and the
    // second to small, so the states form a stack.
    canvas.SaveState();
    canvas.SelectObject(small);
    canvas.RestoreState();
    EXPECT_EQ(canvas.SelectedFont(), large);
    EXPECT_EQ(canvas.SelectedBrush(), brush);
    canvas.RestoreState();
    EXPECT_EQ(canvas.SelectedFont(), small);
    // Brush and pen were never selected before the first save, so the restore has to put back the
    // ones the canvas began with.
    EXPECT_NE(canvas.SelectedBrush(), brush);
    EXPECT_NE(canvas.SelectedPen(), pen);
    canvas.RestoreState();  // nothing saved: no change
    EXPECT_EQ(canvas.SelectedFont(), small);
    // The restored mode and colour draw: an opaque green cell.
    canvas.TextOut(0, 0, "x");
    // Blue or an untouched pixel here would mean the colour or the mode was not restored.
    EXPECT_EQ(At(canvas, 0, 0), 0x0000FF00u);
    // The restore has already deselected large, brush and pen, so they can go. Deleting small is
    // refused because it is selected.
    for (TCanvasObject o : {small, large, brush, pen}) canvas.DeleteObject(o);
    EXPECT_EQ(canvas.LiveObjects(), 1);  // the selected font stays alive
}

TEST(CairoCanvasObjects, SelectReturnsThePreviousOfTheSameKindAndCountsBalance) {
    TCairoCanvas canvas(16, 16);
    const TCanvasObject stockFont = canvas.SelectedFont();
    const TCanvasObject stockBrush = canvas.SelectedBrush();
    const TCanvasObject stockPen = canvas.SelectedPen();
    EXPECT_NE(stockFont, 0u);
    EXPECT_NE(stockBrush, 0u);
    EXPECT_NE(stockPen, 0u);
    // The stock objects exist from the start but are not counted as created.
    EXPECT_EQ(canvas.ObjectsCreated, 0);

    const TCanvasObject font = canvas.CreateFont(Font("Arial", -12));
    const TCanvasObject brush = canvas.CreateSolidBrush(RGB(9, 9, 9));
    EXPECT_EQ(canvas.ObjectsCreated, 2);
    EXPECT_EQ(canvas.SelectObject(font), stockFont);
    EXPECT_EQ(canvas.SelectObject(brush), stockBrush);
    EXPECT_EQ(canvas.SelectObject(stockFont), font);
    // Neither 0 nor an unknown handle selects anything. The brush is still in place afterwards, as
    // the later SelectObject(stockBrush) returns it.
    EXPECT_EQ(canvas.SelectObject(0), 0u);
    EXPECT_EQ(canvas.SelectObject(12345), 0u);

    canvas.DeleteObject(brush);  // still selected: not deleted
    EXPECT_EQ(canvas.LiveObjects(), 2);
    canvas.DeleteObject(stockPen);  // stock: never deleted
    EXPECT_EQ(canvas.SelectedPen(), stockPen);
    EXPECT_EQ(canvas.SelectObject(stockBrush), brush);
    canvas.DeleteObject(brush);
    canvas.DeleteObject(font);
    canvas.DeleteObject(font);  // twice: no effect
    // Only the two deletions that took effect count, not the refused one, the stock pen or the
    // repeated font.
    EXPECT_EQ(canvas.ObjectsDeleted, 2);
    EXPECT_EQ(canvas.LiveObjects(), 0);

    {
        // Makes a brush and a pen and selects both. When the scope ends, the earlier ones are
        // selected again and the two are deleted, in that order, since a selected object is not
        // deleted.
        const TSelectedColor color(canvas, RGB(1, 1, 1));
        EXPECT_EQ(canvas.LiveObjects(), 2);
        EXPECT_NE(canvas.SelectedBrush(), stockBrush);
    }
    EXPECT_EQ(canvas.LiveObjects(), 0);
    EXPECT_EQ(canvas.SelectedBrush(), stockBrush);
    EXPECT_EQ(canvas.SelectedPen(), stockPen);
}

// Frames past a megabyte take the streaming path: every pixel arrives, at
// any alignment of the target, and nothing beside the frame is touched.
TEST(CairoCanvasCopy, LargeFramesArriveWholeAtAnyTargetAlignment) {
    // 641 * 419 pixels of 4 bytes are 1074316 bytes, just past the 1048576 of a megabyte.
    constexpr int W = 641, H = 419;  // odd sizes: a tail after the last full block
    TCairoCanvas canvas(W, H);
    const TPixelSurface frame = canvas.Surface();
    // Multiplying by an odd number modulo 2^32 gives each pixel a different value, so a block
    // copied to the wrong place is noticed.
    for (int i = 0; i < W * H; ++i) frame.Bits[i] = static_cast<std::uint32_t>(i) * 2654435761u;
    for (int shift = 0; shift < 4; ++shift) {
        // The shifts move the target by 0, 4, 8 and 12 bytes, the pixel positions within a 16-byte
        // block. With 8 spare pixels at least 5 remain behind the frame to catch a write past its
        // end.
        std::vector<std::uint32_t> dest(W * H + 8, 0xEEEEEEEEu);
        TPixelSurface target{dest.data() + shift, W, H, W};
        canvas.CopyTo(&target, 0, 0);
        for (int i = 0; i < shift; ++i) ASSERT_EQ(dest[i], 0xEEEEEEEEu);
        ASSERT_TRUE(std::equal(frame.Bits, frame.Bits + W * H, dest.data() + shift)) << "shift " << shift;
        for (std::size_t i = W * H + shift; i < dest.size(); ++i) ASSERT_EQ(dest[i], 0xEEEEEEEEu);
    }
}

TEST(CairoCanvasCopy, CopiesClippedIntoTheTargetSurface) {
    TCairoCanvas canvas(4, 3);
    const TPixelSurface frame = canvas.Surface();
    for (int i = 0; i < 12; ++i) frame.Bits[i] = 0x100u + i;
    std::vector<std::uint32_t> dest(6 * 5, 0xEEu);
    TPixelSurface target{dest.data(), 6, 5, 6};
    // The frame's top row and its last column fall outside. Its row 1 lands in target row 0, so
    // the pixel at (3, 0) becomes 0x100 + 4 = 0x104.
    canvas.CopyTo(&target, 3, -1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const int fx = x - 3, fy = y + 1;
            const std::uint32_t expected = (fx >= 0 && fx < 4 && fy < 3) ? 0x100u + fy * 4 + fx : 0xEEu;
            EXPECT_EQ(dest[y * 6 + x], expected) << x << "," << y;
        }
    canvas.CopyTo(&target, 100, 100);  // wholly outside: nothing
    try {
        canvas.CopyTo(nullptr, 0, 0);
        ADD_FAILURE() << "no error for a null target";
    } catch (const EOSError& e) {
        // Code 0 means the error does not come from a system error number.
        EXPECT_EQ(e.Code(), 0);
    }
}

TEST(CairoCanvas, ASizeCairoRefusesRaisesWithCairosReason) {
    struct Case {
        std::int32_t Width, Height;
        cairo_status_t Status;
    };
    // Cairo's image surfaces end at 32767 pixels a side.
    for (const Case& c : {Case{-1, 5, CAIRO_STATUS_INVALID_SIZE}, Case{5, -1, CAIRO_STATUS_INVALID_SIZE},
                          Case{40000, 1, CAIRO_STATUS_INVALID_SIZE}, Case{1, 40000, CAIRO_STATUS_INVALID_SIZE}}) {
        try {
            // The constructor itself must throw, so no canvas without a usable surface can exist.
            TCairoCanvas canvas(c.Width, c.Height);
            ADD_FAILURE() << c.Width << " x " << c.Height << " made a canvas";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.Code(), 0);
            EXPECT_STREQ(e.what(), "A call to an OS function failed");
            // what() holds the general message, and only SystemText carries cairo's own reason.
            EXPECT_EQ(e.SystemText(), cairo_status_to_string(c.Status)) << c.Width << " x " << c.Height;
        }
    }
}

TEST(CairoCanvasFactory, MakesCanvasesOfTheAskedSize) {
    TCairoCanvasFactory factory;
    const auto canvas = factory.CreateCanvas(33, 7);
    const TPixelSurface s = canvas->Surface();
    EXPECT_EQ(s.Width, 33);
    EXPECT_EQ(s.Height, 7);
    EXPECT_EQ(s.Stride, 33);
    // A new canvas of its own starts all zero, unlike one over lent memory.
    for (int i = 0; i < 33 * 7; ++i) ASSERT_EQ(s.Bits[i], 0u);
    EXPECT_THROW(factory.CreateCanvas(-1, 5), EOSError);
}

// Drawing over lent memory: the canvas's frame buffer is the lender's
// pixels, drawn exactly as in a canvas of its own, and left as they were
// where nothing is drawn; copying the frame to those pixels copies nothing.
TEST(CairoCanvasFactory, LentMemoryIsTheFrameBuffer) {
    constexpr int W = 120, H = 40;
    constexpr std::uint32_t Mark = 0x00123456;
    std::vector<std::uint32_t> memory(W * H, Mark);
    const TPixelSurface lent{memory.data(), W, H, W};
    TCairoCanvasFactory factory;
    factory.LendMemory(lent);
    const auto over = factory.CreateCanvas(W, H);
    TCairoCanvas own(W, H);
    // Filled with the same value as the lent memory, so pixels neither canvas draws on compare
    // equal at the end.
    FillRaw(own, Mark);
    EXPECT_EQ(over->Surface().Bits, memory.data());
    EXPECT_EQ(over->Surface().Stride, W);
    for (TCanvas* canvas : {over.get(), static_cast<TCanvas*>(&own)}) {
        // Font and colour live for one pass of the loop. The colour is declared later, so it is
        // undone first, then the font is released.
        const TCanvasFont font(*canvas, TFontDesc{-20, 0, 1, "Arial"});
        canvas->SelectObject(font);
        canvas->SetTextColor(RGB(255, 255, 0));
        canvas->SetBkMode(TBkMode::Transparent);
        canvas->TextOut(3, 4, "12:34");
        const TSelectedColor color(*canvas, RGB(0, 128, 255));
        canvas->Ellipse({80, 5, 110, 35});
        canvas->FillBlack({0, 30, 20, 40});
    }
    std::vector<std::uint32_t> copy(W * H, 0);
    TPixelSurface copyTarget{copy.data(), W, H, W};
    own.CopyTo(&copyTarget, 0, 0);
    // Source and target are the same pixels here. The comparison below shows that they still match
    // the separate canvas afterwards.
    over->CopyTo(const_cast<TPixelSurface*>(&lent), 0, 0);
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), copy.begin()));
    EXPECT_EQ(memory[0], Mark);
    // Pixel (5, 35) lies in the rectangle FillBlack cleared, and pixel (0, 0) above in none of the
    // drawing.
    EXPECT_EQ(memory[35 * W + 5], 0u);
    // Guards against both canvases matching merely because nothing was drawn.
    EXPECT_NE(std::count(memory.begin(), memory.end(), Mark), W * H);
    // Elsewhere the frame is copied as from any canvas.
    std::vector<std::uint32_t> other(W * H, 0);
    TPixelSurface otherTarget{other.data(), W, H, W};
    over->CopyTo(&otherTarget, 0, 0);
    EXPECT_EQ(other, memory);

    // Lending an empty surface ends the loan, so the next canvas has memory of its own again.
    factory.LendMemory({});
    const auto ownAgain = factory.CreateCanvas(W, H);
    EXPECT_NE(ownAgain->Surface().Bits, memory.data());
}

TEST(CairoCanvasFactory, LentMemoryOfAnotherShapeRaises) {
    // Large enough for the largest case, 64 x 10, so it is the mismatch of shape that raises, not
    // a lack of memory.
    std::vector<std::uint32_t> memory(64 * 10, 0);
    struct Case {
        TPixelSurface Lent;
        std::int32_t Width, Height;
    };
    for (const Case& c : {Case{{memory.data(), 32, 10, 32}, 32, 9}, Case{{memory.data(), 32, 10, 32}, 31, 10},
                          Case{{memory.data(), 32, 10, 32}, 64, 10}, Case{{memory.data(), 32, 10, 64}, 32, 10}}) {
        TCairoCanvasFactory factory;
        // Stands outside the try block: lending accepts any shape, and the mismatch is reported
        // when a canvas is made. Height, width and stride must each match, and a smaller canvas is
        // refused just as a larger one is.
        factory.LendMemory(c.Lent);
        try {
            factory.CreateCanvas(c.Width, c.Height);
            ADD_FAILURE() << c.Width << " x " << c.Height << " over " << c.Lent.Width << " x " << c.Lent.Height
                          << " stride " << c.Lent.Stride;
        } catch (const EOSError& e) {
            EXPECT_EQ(e.Code(), 0);
        }
    }
    // Asking directly for a canvas over null pixels raises as well, instead of falling back to
    // memory of its own.
    EXPECT_THROW(TCairoCanvas(4, 4, nullptr), EOSError);
}

}  // namespace
}  // namespace lumenface
