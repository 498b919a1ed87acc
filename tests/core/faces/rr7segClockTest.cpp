/*
 * Checks the seven-segment face from its arithmetic up to its painted pixels. DigitLayout places
 * the digit cells, SegmentPolygon and ColonDots turn those places into shapes, and Paint puts them
 * together, so the later tests reuse layout numbers that the earlier ones establish. Polygon
 * points are in sixths of a pixel with y growing downward, while layout values and colon dots are
 * in whole pixels. In the fixture, the helpers look at the canvas made last, so a face has to
 * exist before they are called.
 */
#include "rr7segClock.h"

#include <limits>

#include <gtest/gtest.h>

#include "Clock.h"
#include "FakeCanvas.h"
#include "FaceTestUtil.h"
#include "Locale.h"

namespace lumenface {
namespace {

// Each division truncates: the advance is 7 * 216 / 8 = 189, the small one 7 * 108 / 8 = 94, and
// the gap 216 / 4 = 54. The total is 4 * 189 + 54 + 2 * 94 = 998, which leaves (1920 - 998) / 2 =
// 461 on the left. OriginY is the baseline, (1080 + 216) / 2 = 648.
TEST(SevenSegmentLayout, FullHdWithSeconds) {
    const TDigitLayout l = DigitLayout(1920, 1080, 1080 / 5, true, 0);
    EXPECT_EQ(l.H, 216);
    EXPECT_EQ(l.SmallH, 108);
    EXPECT_EQ(l.Advance, 189);
    EXPECT_EQ(l.SmallAdvance, 94);
    EXPECT_EQ(l.Gap, 54);
    EXPECT_EQ(l.Total, 998);
    EXPECT_EQ(l.OriginX, 461);
    EXPECT_EQ(l.OriginY, 648);
    // Index 2 is the colon's place, so the minutes start at index 3, one gap of 54 further on.
    const std::array<std::int32_t, 7> x = {461, 650, 839, 893, 1082, 1271, 1365};
    EXPECT_EQ(l.X, x);
}

TEST(SevenSegmentLayout, FullHdWithoutSecondsIsCentredOnTheShorterDisplay) {
    const TDigitLayout l = DigitLayout(1920, 1080, 216, false, 0);
    // The two small advances drop out: 998 - 2 * 94 = 810.
    EXPECT_EQ(l.Total, 810);
    EXPECT_EQ(l.OriginX, 555);
    EXPECT_EQ(l.OriginY, 648);
}

// Small sizes show the truncation most: 7 * 11 / 8 = 9 for the seconds, and a total of 4 * 19 + 5
// + 2 * 9 = 99.
TEST(SevenSegmentLayout, Preview) {
    const TDigitLayout l = DigitLayout(152, 112, 112 / 5, true, 0);
    EXPECT_EQ(l.H, 22);
    EXPECT_EQ(l.Advance, 19);
    EXPECT_EQ(l.Gap, 5);
    EXPECT_EQ(l.SmallAdvance, 9);
    EXPECT_EQ(l.Total, 99);
    EXPECT_EQ(l.OriginX, 26);
    EXPECT_EQ(l.OriginY, 67);
}

TEST(SevenSegmentLayout, PortraitDisplayReachesPastBothEdges) {
    const TDigitLayout l = DigitLayout(1080, 1920, 1920 / 5, true, 0);
    EXPECT_EQ(l.Total, 1776);
    // A display wider than its frame stays centred, with a negative origin: (1080 - 1776) / 2 =
    // -348.
    EXPECT_EQ(l.OriginX, -348);
    EXPECT_GT(l.X[6] + l.SmallH * 67 / 100, 1080);
}

TEST(SevenSegmentLayout, RecordedRectangleCoversTwiceTheHeightAndTheSecondsAlways) {
    // GlowRadius of a 1920-wide frame at Glow 25 is 16.
    for (bool seconds : {true, false}) {
        const TDigitLayout l = DigitLayout(1920, 1080, 216, seconds, 16);
        EXPECT_EQ(l.Record.Left, l.OriginX - 16) << seconds;
        EXPECT_EQ(l.Record.Top, 648 - 2 * 216 - 16) << seconds;
        // The width is 998 with or without seconds, although the origin differs. Without them the
        // right edge is 555 + 998 + 16 = 1569, past the last digit drawn.
        EXPECT_EQ(l.Record.Right, l.OriginX + 4 * 189 + 54 + 2 * 94 + 16) << seconds;
        EXPECT_EQ(l.Record.Bottom, 648 + 16) << seconds;
    }
    const TRect none = DigitLayout(1920, 1080, 216, true, 0).Record;
    EXPECT_EQ(none, (TRect{461, 216, 1459, 648}));
}

TEST(SevenSegmentLayout, HugeFramesDoNotOverflow) {
    // 7 * H alone passes the 32-bit range here; the layout must stay defined.
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const TDigitLayout l = DigitLayout(big, big, big / 5, true, big / 3000);
    EXPECT_EQ(l.H, big / 5);
    EXPECT_EQ(l.Advance, static_cast<std::int32_t>(7LL * (big / 5) / 8));
    EXPECT_LT(l.Record.Top, l.Record.Bottom);
    const std::vector<TPoint> p = SegmentPolygon(5, l.X[4], l.OriginY, l.H, l.H, 10);
    // Only the corner count is checked, because in sixths of a pixel an x of about 1.3 billion no
    // longer fits 32 bits.
    EXPECT_EQ(p.size(), 6u);
}

// The outlines already lean by 10, so at that slant no shear is added. A vertex at height 0 lands
// on the baseline 200, which is 1200 in sixths.
TEST(SevenSegmentDigit, AtSize100TheOutlineIsMappedToSixthsWithYUp) {
    for (std::int32_t k = 0; k < 7; ++k) {
        const TSegmentOutline& o = SegmentOutlines[static_cast<std::size_t>(k)];
        const std::vector<TPoint> p = SegmentPolygon(k, 10, 200, 100, 100, 10);
        ASSERT_EQ(p.size(), static_cast<std::size_t>(o.Count));
        for (std::int32_t i = 0; i < o.Count; ++i) {
            const TPoint v = o.Vertices[static_cast<std::size_t>(i)];
            EXPECT_EQ(p[static_cast<std::size_t>(i)], (TPoint{6 * v.X + 60, 1200 - 6 * v.Y}))
                << "segment " << k << " vertex " << i;
        }
    }
}

TEST(SevenSegmentDigit, ExtraSlantShearsWithDivisionsTruncatingTowardZero) {
    // Top bar vertex (16, 100) and bottom bar vertex (5, 3) at size 100.
    struct Case {
        std::int32_t K, Vertex, Slant, Size;
        TPoint Expected;
    };
    // The shear is 6 * y * size * (slant - 10) / 10000, added to x. Rounding down instead of
    // toward zero would turn -1.8 into -2 and move the third case's x from 29 to 28.
    const Case cases[] = {
        {2, 1, 20, 100, {96 + 60, -600}},       // 6*100*100*10 / 10000 = 60
        {0, 0, 20, 100, {30 + 1, -18}},         // 1.8 truncates to 1
        {0, 0, 0, 100, {30 - 1, -18}},          // -1.8 truncates toward zero to -1
        {0, 0, 10, 216, {6 * 5 * 216 / 100, -6 * 3 * 216 / 100}},  // 64 and -38
    };
    for (const Case& c : cases) {
        const std::vector<TPoint> p = SegmentPolygon(c.K, 0, 0, c.Size, c.Size, c.Slant);
        EXPECT_EQ(p[static_cast<std::size_t>(c.Vertex)], c.Expected) << c.K << "/" << c.Slant;
    }
}

TEST(SevenSegmentDigit, PatternsLightTheSegmentsOfEachDigit) {
    // Bit k of a pattern stands for segment k, the same number that SegmentPolygon takes.
    constexpr std::uint8_t bottom = 1, middle = 2, top = 4, lowerLeft = 8, upperLeft = 16,
                           upperRight = 32, lowerRight = 64;
    EXPECT_EQ(DigitPatterns[7], top | upperRight | lowerRight);
    EXPECT_EQ(DigitPatterns[1], upperRight | lowerRight);
    EXPECT_EQ(DigitPatterns[8], 127);
    // The 6 keeps its top bar and the 9 its bottom bar; each lacks just one segment of the 8.
    EXPECT_EQ(DigitPatterns[6], 127 & ~upperRight);
    EXPECT_EQ(DigitPatterns[9], 127 & ~lowerLeft);
    EXPECT_EQ(DigitPatterns[2], bottom | middle | top | lowerLeft | upperRight);
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ((DigitPatterns[static_cast<std::size_t>(d)] & middle) == 0,
                  d == 0 || d == 1 || d == 7)
            << d;
    EXPECT_EQ(DigitPatterns[0] & upperLeft, upperLeft);
}

TEST(SevenSegmentColon, DotsOfTheFullHdDisplay) {
    // U = 180, R = 18, heights 72 and 144, offsets 7 and 14 at slant 10.
    const std::array<TRect, 2> dots = ColonDots(839, 648, 216, 10);
    // The lower dot comes first. Its centre is (846, 576), and the higher dot is pushed further
    // right by the slant: 144 * 10 / 100 = 14 against 7.
    EXPECT_EQ(dots[0], (TRect{839 + 7 - 18, 648 - 72 - 18, 839 + 7 + 18, 648 - 72 + 18}));
    EXPECT_EQ(dots[1], (TRect{839 + 14 - 18, 648 - 144 - 18, 839 + 14 + 18, 648 - 144 + 18}));
}

TEST(SevenSegmentColon, TakesTheFullSlant) {
    // At slant 0 the dots stand upright; the digits would lean back then.
    const std::array<TRect, 2> upright = ColonDots(100, 500, 216, 0);
    EXPECT_EQ(upright[0].Left, upright[1].Left);
    const std::array<TRect, 2> steep = ColonDots(100, 500, 216, 50);
    EXPECT_EQ(steep[0].Left - upright[0].Left, 36);  // 50 * 72 / 100
    EXPECT_EQ(steep[1].Left - upright[1].Left, 72);
}

// Paints faces on an in-memory canvas at a settable time. Make fills in by hand the size, slant
// and colour a face needs before it can paint.
class SevenSegmentFace : public ::testing::Test {
protected:
    struct TLocaleStub : TLocale {
        std::string LongDate(const TSystemTime&) override { return "Saturday, 14 March 2026"; }
        std::string ShortTime(const TSystemTime&) override { return "00:00"; }
        std::string LongTime(const TSystemTime&) override { return "00:00:00"; }
    };

    std::unique_ptr<T7segClockRenderer> Make(std::int32_t w, std::int32_t h, bool seconds) {
        auto face = std::make_unique<T7segClockRenderer>(TRect{0, 0, w, h},
                                                         TRenderServices{Canvases, Locale, Clock});
        face->DigitHeight = h / 5;
        face->Slant = 10;
        face->DigitColor = RGB(255, 255, 255);
        face->DisplaySeconds = seconds;
        return face;
    }
    test::TFakeCanvas& Canvas() { return *Canvases.Last; }
    std::size_t Count(const std::string& prefix) {
        std::size_t n = 0;
        // Searching backwards from position 0 can match only at the start of the entry; each match
        // adds 1.
        for (const std::string& entry : Canvas().Log) n += entry.rfind(prefix, 0) == 0;
        return n;
    }
    // Whether the centre of segment k of the digit cell at x is lit.
    bool SegmentLit(std::int32_t k, std::int32_t x, std::int32_t y, std::int32_t size) {
        const std::vector<TPoint> p = SegmentPolygon(k, x, y, size, size, 10);
        std::int64_t sx = 0, sy = 0;
        for (const TPoint& q : p) {
            sx += q.X;
            sy += q.Y;
        }
        const auto n = static_cast<std::int64_t>(p.size()) * 6;
        return Canvas().At(static_cast<std::int32_t>(sx / n), static_cast<std::int32_t>(sy / n)) != 0;
    }
    // Whether anything is lit in the cell at x.
    bool CellLit(std::int32_t x, std::int32_t y, std::int32_t size) {
        // The baseline row y is left out. The width is 67 % of the size plus 2 pixels, clipped to
        // the frame: 146 columns for 216, which ends before the next digit, 189 further on.
        for (std::int32_t row = y - size; row < y; ++row)
            for (std::int32_t col = std::max(x, 0); col < std::min(x + size * 67 / 100 + 2, Canvas().Width); ++col)
                if (Canvas().At(col, row) != 0) return true;
        return false;
    }

    test::TFakeCanvasFactory Canvases;
    TLocaleStub Locale;
    TFixedClock Clock{TSystemTime{2026, 3, 6, 14, 10, 41, 7, 0}};
};

TEST_F(SevenSegmentFace, ColonBlinksWithoutSecondsAndIsSteadyWithThem) {
    const std::string lower = "Ellipse 828 558 864 594";
    const std::string upper = "Ellipse 835 486 871 522";
    struct Case {
        bool Seconds;
        std::uint16_t Ms;
        bool Colon;
    };
    // With seconds the exact dots are looked for, at the places ColonDots gives for x 839. Without
    // them it is enough to count ellipses, since this face draws no others.
    for (const Case c : {Case{false, 300, false}, Case{false, 600, true}, Case{true, 300, true}}) {
        Clock.Time.Milliseconds = c.Ms;
        auto face = Make(1920, 1080, c.Seconds);
        face->Paint(nullptr);
        const std::size_t n = c.Colon ? 1 : 0;
        if (c.Seconds) {
            EXPECT_EQ(Count(lower), n);
            EXPECT_EQ(Count(upper), n);
        } else {
            // Without seconds the display is narrower and moves right by 94.
            EXPECT_EQ(Count("Ellipse "), 2 * n) << c.Ms;
        }
    }
}

TEST_F(SevenSegmentFace, SetsTheOriginEveryFrame) {
    auto face = Make(1920, 1080, true);
    // Nonsense values, so the test fails if Paint leaves the origin as it found it.
    face->OriginX = 12345;
    face->OriginY = -7;
    face->Paint(nullptr);
    EXPECT_EQ(face->OriginX, 461);
    EXPECT_EQ(face->OriginY, 648);
}

TEST_F(SevenSegmentFace, RecordsOneRectangleForTheWholeDisplay) {
    struct Case {
        std::int32_t Glow, Afterglow;
        bool Recorded;
        TRect Rect;
    };
    // Either effect alone turns recording on, and with both at 0 the slot stays empty. The glow
    // radius widens the rectangle on each side.
    const Case cases[] = {
        {25, 0, true, {461 - 16, 648 - 432 - 16, 1459 + 16, 648 + 16}},
        {0, 50, true, {461, 216, 1459, 648}},  // GlowRadius 0: no margin
        {0, 0, false, {}},
    };
    for (const Case& c : cases) {
        auto face = Make(1920, 1080, true);
        face->Glow = c.Glow;
        face->Afterglow = c.Afterglow;
        face->Paint(nullptr);
        // After Paint, HistoryPos is the index of the slot that frame has just filled.
        const THistorySlot& slot = face->History[static_cast<std::size_t>(face->HistoryPos)];
        ASSERT_EQ(slot.Rows.has_value(), c.Recorded) << c.Glow;
        // Without a recording there is no value to dereference below.
        if (!c.Recorded) continue;
        EXPECT_EQ(RectList(*slot.Rows), std::vector<TRect>{c.Rect});
        const TRect& r = c.Rect;
        // Columns holds the same rectangle with x and y swapped.
        EXPECT_EQ(RectList(*slot.Columns), (std::vector<TRect>{{r.Top, r.Left, r.Bottom, r.Right}}));
    }
}

TEST_F(SevenSegmentFace, OneColourPerPassAndEverythingReleased) {
    auto face = Make(1920, 1080, true);
    face->Glow = 25;
    // Taken after Make, so what the face keeps between frames is not counted against the paint.
    const int live = Canvases.Counts->Live();
    face->Paint(nullptr);
    EXPECT_EQ(Count("CreateSolidBrush 0xFFFFFF"), 2u);  // the sharp pass again after the blur
    EXPECT_EQ(Count("CreatePen 0xFFFFFF"), 2u);
    EXPECT_EQ(Canvases.Counts->Live(), live);
    EXPECT_EQ(Canvas().SelectedBrush(), test::TFakeCanvas::StockBrush);
    EXPECT_EQ(Canvas().SelectedPen(), test::TFakeCanvas::StockPen);
}

TEST_F(SevenSegmentFace, EmptyHourTensSlotAndNoShift) {
    struct Case {
        TSystemTime T;
        std::uint8_t HourUnits;
    };
    // At 9 and at 0 hours the tens digit is blank, but its cell keeps its place, so the units stay
    // at 650. Midnight still shows a 0 there.
    for (const Case c : {Case{{2026, 3, 6, 14, 9, 5, 7, 0}, 9}, Case{{2026, 3, 6, 14, 0, 0, 0, 0}, 0}}) {
        Clock.Time = c.T;
        auto face = Make(1920, 1080, true);
        face->Paint(nullptr);
        EXPECT_EQ(face->OriginX, 461);
        EXPECT_FALSE(CellLit(461, 648, 216)) << c.T.Hour;
        for (std::int32_t k = 0; k < 7; ++k)
            EXPECT_EQ(SegmentLit(k, 650, 648, 216),
                      (DigitPatterns[c.HourUnits] >> k & 1) != 0) << c.T.Hour << " segment " << k;
    }
}

TEST_F(SevenSegmentFace, PortraitFrameDrawsWhatFits) {
    // 1080 x 1920: the display is 1776 wide, OriginX -348.
    Clock.Time = {2026, 3, 6, 14, 18, 58, 58, 0};
    auto face = Make(1080, 1920, true);
    face->Paint(nullptr);
    // The cells start at -348, -12, 420, 756, 1092 and 1260, leaving out the colon. The hour tens
    // end left of the frame and both seconds digits start beyond 1080, so only the hour units and
    // the minutes can be looked at.
    const TDigitLayout l = DigitLayout(1080, 1920, 384, true, 0);
    ASSERT_EQ(l.OriginX, -348);
    EXPECT_EQ(face->OriginX, -348);
    for (std::int32_t k = 0; k < 7; ++k) {
        EXPECT_EQ(SegmentLit(k, l.X[3], l.OriginY, 384), (DigitPatterns[5] >> k & 1) != 0)
            << "minute tens, segment " << k;
        EXPECT_TRUE(SegmentLit(k, l.X[4], l.OriginY, 384)) << "minute units, segment " << k;
    }
    // The hour units 8 starts 12 pixels left of the frame; its right half shows.
    for (std::int32_t k = 0; k < 7; ++k) EXPECT_TRUE(SegmentLit(k, l.X[1], l.OriginY, 384)) << k;
}

}  // namespace
}  // namespace lumenface
