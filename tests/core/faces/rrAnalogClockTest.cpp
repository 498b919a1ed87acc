#include "rrAnalogClock.h"

#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "Clock.h"
#include "FakeCanvas.h"
#include "FaceTestUtil.h"
#include "Locale.h"

namespace lumenface {
namespace {

// The 1920 x 1080 dial: centre (960, 540), Radius (10 * 1080) div 26.
constexpr std::int32_t CX = 960;
constexpr std::int32_t CY = 540;
constexpr std::int32_t R = 415;

TEST(AnalogGeometry, DialOfAFullHdFrame) {
    EXPECT_EQ(std::min(1920, 1080) * 10 / 26, R);
    EXPECT_EQ(R / 50, 8);   // minute dots, and the centre dot
    EXPECT_EQ(R / 25, 16);  // hour dots
    EXPECT_EQ(R / 15, 27);  // W
}

TEST(AnalogGeometry, MinuteDotCentresRunClockwiseFromTwelve) {
    struct Case {
        std::int32_t I;
        TPoint Centre;
    };
    const Case cases[] = {
        {0, {960, 125}}, {7, {1238, 232}}, {15, {1375, 540}}, {30, {960, 955}}, {45, {545, 540}}};
    for (const Case& c : cases)
        EXPECT_EQ(DotCentre(CX, CY, R, c.I, 60), c.Centre) << "dot " << c.I;
}

TEST(AnalogGeometry, HourDotsCoverEveryFifthMinuteDot) {
    // The angles are computed per ring, so a centre may round the other way
    // (hour 11 lies at x 752, minute 55 at 753); the larger dot still covers.
    for (std::int32_t i = 0; i < 12; ++i) {
        const TPoint hour = DotCentre(CX, CY, R, i, 12);
        const TPoint minute = DotCentre(CX, CY, R, 5 * i, 60);
        EXPECT_LE(std::abs(hour.X - minute.X) + R / 50, R / 25) << "hour " << i;
        EXPECT_LE(std::abs(hour.Y - minute.Y) + R / 50, R / 25) << "hour " << i;
    }
    EXPECT_EQ(DotCentre(CX, CY, R, 11, 12), (TPoint{752, 181}));
}

TEST(AnalogGeometry, NearestRoundsTiesToEven) {
    EXPECT_EQ(Nearest(0.5), 0);
    EXPECT_EQ(Nearest(1.5), 2);
    EXPECT_EQ(Nearest(2.5), 2);
    EXPECT_EQ(Nearest(-0.5), 0);
    EXPECT_EQ(Nearest(-1.5), -2);
    EXPECT_EQ(Nearest(3224.2), 3224);
    EXPECT_EQ(Nearest(-3.7), -4);
}

TEST(AnalogGeometry, HourHandAtThreeInSixthsOfAPixel) {
    const THandAngles angles = HandAngles(At(3, 0, 0, 0));
    EXPECT_NEAR(angles.Hour, 90.0, 1e-6);
    const std::vector<TPoint> expected = {{5760, 3224}, {7254, 3078}, {7503, 3240},
                                          {7503, 3240}, {7254, 3402}, {5760, 3256}};
    EXPECT_EQ(HandPolygon(CX, CY, R, 27, angles.Hour, HourHandOutline.data(), 2), expected);
}

TEST(AnalogGeometry, HandTipsPointWhereTheAngleSays) {
    // The minute hand ends in a point at the full length, both sides meeting.
    struct Case {
        double Alpha;
        TPoint Tip;
    };
    const Case cases[] = {{0, {960, 125}}, {90, {1375, 540}}, {180, {960, 955}}, {270, {545, 540}}};
    for (const Case& c : cases) {
        const std::vector<TPoint> p =
            HandPolygon(CX, CY, R, 27, c.Alpha, MinuteHandOutline.data(), 2);
        ASSERT_EQ(p.size(), 6u);
        EXPECT_EQ(p[2], (TPoint{6 * c.Tip.X, 6 * c.Tip.Y})) << c.Alpha;
        EXPECT_EQ(p[3], p[2]) << c.Alpha;
    }
}

TEST(AnalogGeometry, MirroredPointsLieSymmetricAboutTheAxis) {
    std::mt19937 random(6);
    std::uniform_real_distribution<double> angle(0, 360);
    for (int round = 0; round < 200; ++round) {
        const double alpha = angle(random);
        const std::vector<TPoint> p = HandPolygon(CX, CY, R, 27, alpha, HourHandOutline.data(), 2);
        ASSERT_EQ(p.size(), 6u);
        const double phi = (90 - alpha) * std::numbers::pi / 180;
        for (int i = 0; i <= 2; ++i) {
            const TPoint a = p[static_cast<std::size_t>(i)];
            const TPoint b = p[static_cast<std::size_t>(5 - i)];
            // The midpoint of a station's two points lies on the axis, at the
            // station's distance along it.
            const double along = R * HourHandOutline[static_cast<std::size_t>(i)].Along;
            const double mx = (a.X + b.X) / 12.0;
            const double my = (a.Y + b.Y) / 12.0;
            EXPECT_NEAR(mx, CX + std::cos(phi) * along, 0.1) << alpha << " station " << i;
            EXPECT_NEAR(my, CY - std::sin(phi) * along, 0.1) << alpha << " station " << i;
            // And the two lie 2 * across * W apart.
            const double width = 2 * 27 * HourHandOutline[static_cast<std::size_t>(i)].Across;
            EXPECT_NEAR(std::hypot(a.X - b.X, a.Y - b.Y) / 6.0, width, 0.2);
        }
    }
}

TEST(AnalogGeometry, SecondHandIsAThinBarOfFourPoints) {
    const std::vector<TPoint> p = HandPolygon(CX, CY, R, 27, 0, SecondHandOutline.data(), 1);
    // Pointing up: 2.7 px to each side (left side first), from the centre to
    // the full length.
    const std::vector<TPoint> expected = {{5744, 3240}, {5744, 750}, {5776, 750}, {5776, 3240}};
    EXPECT_EQ(p, expected);
}

TEST(AnalogGeometry, GlowMargin) {
    struct Case {
        std::int32_t Width, Glow, Afterglow, Margin;
    };
    const Case cases[] = {{1920, 25, 0, 32},  {1920, 25, 50, 48}, {1920, 100, 100, 256},
                          {1920, 0, 100, 0},  {152, 25, 0, 2},    {100, 25, 100, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AnalogGlowMargin(c.Width * c.Glow / 3000, c.Afterglow), c.Margin)
            << c.Width << " " << c.Glow << " " << c.Afterglow;
}

TEST(AnalogGeometry, HandAngles) {
    struct Case {
        DATE T;
        double Hour, Minute, Second;
    };
    const Case cases[] = {
        {At(12, 0, 7, 900), 0.0 + 7.9 / 120, 7.9 / 10, 42},  // the second hand stands on 7 s
        {At(3, 30, 0, 0), 105, 180, 0},
        {At(0, 0, 0, 0), 0, 0, 0},
        {At(18, 45, 59, 999), 180 + 45 * 0.5 + 59.999 / 120, 270 + 59.999 / 10, 354},
    };
    for (const Case& c : cases) {
        const THandAngles a = HandAngles(c.T);
        EXPECT_NEAR(a.Hour, c.Hour, 1e-5);
        EXPECT_NEAR(a.Minute, c.Minute, 1e-4);
        EXPECT_NEAR(a.Second, c.Second, 1e-5);
    }
}

TEST(AnalogGeometry, SecondHandStandsOnTheSecondOfTheFrameEvenAtWholeSeconds) {
    // A DATE of a whole second times 86400 can fall just below that second.
    for (int hour : {0, 12, 23})
        for (int second = 0; second < 60; ++second)
            for (int ms : {0, 1, 999}) {
                const double expected = second * 6.0;
                const double got = HandAngles(At(hour, 0, second, ms)).Second;
                EXPECT_NEAR(std::remainder(got - expected, 360), 0, 1e-4)
                    << hour << ":00:" << second << "." << ms;
            }
}

TEST(AnalogGeometry, HandBoxSpansMarginsInTheHandsOwnFrame) {
    // At 3 o'clock the hand runs right: C = 1, S = 0.
    const THandDirection right = HandDirection(90);
    EXPECT_DOUBLE_EQ(right.C, 1);
    EXPECT_DOUBLE_EQ(right.S, 0);
    const std::array<TPoint, 4> box = HandBox(CX, CY, 32, R + 32, 27 + 32, right.C, right.S);
    const std::array<TPoint, 4> expected = {
        TPoint{928, 599}, TPoint{1407, 599}, TPoint{1407, 481}, TPoint{928, 481}};
    EXPECT_EQ(box, expected);

    // At 12 it runs up, the box's far end m beyond the tip.
    const THandDirection up = HandDirection(0);
    const std::array<TPoint, 4> upBox = HandBox(CX, CY, 32, R + 32, 27 + 32, up.C, up.S);
    const std::array<TPoint, 4> upExpected = {
        TPoint{1019, 572}, TPoint{1019, 93}, TPoint{901, 93}, TPoint{901, 572}};
    EXPECT_EQ(upBox, upExpected);
}

TEST(AnalogGeometry, PreviewDial) {
    const std::int32_t r = std::min(152, 112) * 10 / 26;
    EXPECT_EQ(r, 43);
    EXPECT_EQ(r / 50, 0);  // DrawDots raises it to 1
    EXPECT_EQ(r / 25, 1);
    EXPECT_EQ(r / 15, 2);
    // The ring stays inside the frame: its outer edge at 1.04 R.
    for (std::int32_t i = 0; i < 60; ++i) {
        const TPoint p = DotCentre(76, 56, r, i, 60);
        EXPECT_GE(p.Y - 1, 0);
        EXPECT_LE(p.Y + 1, 112);
    }
}


// A frame of the analog face on the in-memory canvas.
class AnalogFace : public ::testing::Test {
protected:
    struct TLocaleStub : TLocale {
        std::string LongDate(const TSystemTime&) override { return "Saturday, 14 March 2026"; }
        std::string ShortTime(const TSystemTime&) override { return "00:00"; }
        std::string LongTime(const TSystemTime&) override { return "00:00:00"; }
    };

    std::unique_ptr<TAnalogClockRenderer> Make(std::int32_t w, std::int32_t h) {
        auto face = std::make_unique<TAnalogClockRenderer>(TRect{0, 0, w, h},
                                                           TRenderServices{Canvases, Locale, Clock});
        face->OriginX = w / 2;
        face->OriginY = h / 2;
        face->Radius = std::min(w, h) * 10 / 26;
        face->HandColor = RGB(255, 0, 0);
        face->MinuteDotColor = RGB(0, 255, 0);
        face->HourDotColor = RGB(0, 0, 255);
        return face;
    }
    test::TFakeCanvas& Canvas() { return *Canvases.Last; }
    std::vector<std::string> Ellipses() {
        std::vector<std::string> e;
        for (const std::string& entry : Canvas().Log)
            if (entry.rfind("Ellipse ", 0) == 0) e.push_back(entry.substr(8));
        return e;
    }
    std::ptrdiff_t IndexOf(const std::string& entry, std::size_t from = 0) {
        const auto& log = Canvas().Log;
        const auto it = std::find(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(), entry);
        return it == log.end() ? -1 : it - log.begin();
    }

    test::TFakeCanvasFactory Canvases;
    TLocaleStub Locale;
    TFixedClock Clock{TSystemTime{2026, 3, 6, 14, 3, 0, 0, 0}};
    std::vector<std::uint32_t> Screen;
};

TEST_F(AnalogFace, DrawsSixtyMinuteDotsTwelveHourDotsAndTheCentreDot) {
    auto face = Make(1920, 1080);
    face->Paint(nullptr);
    const std::vector<std::string> e = Ellipses();
    ASSERT_EQ(e.size(), 60u + 12u + 1u);
    EXPECT_EQ(e[0], "952 117 968 133");      // minute dot 0 at (960, 125), radius 8
    EXPECT_EQ(e[7], "1230 224 1246 240");    // minute dot 7 at (1238, 232)
    EXPECT_EQ(e[30], "952 947 968 963");     // minute dot 30 at (960, 955)
    EXPECT_EQ(e[60], "944 109 976 141");     // hour dot 0, radius 16
    EXPECT_EQ(e[72], "952 532 968 548");     // the centre dot, radius 8
}

TEST_F(AnalogFace, EachRingAndTheHandsHaveTheirColourSelectedAndReleased) {
    auto face = Make(1920, 1080);
    face->Paint(nullptr);
    const auto& log = Canvas().Log;
    // Minute dots green, hour dots blue, hands and centre red: brush then pen.
    const std::ptrdiff_t green = IndexOf("CreateSolidBrush 0x00FF00");
    const std::ptrdiff_t blue = IndexOf("CreateSolidBrush 0xFF0000");
    const std::ptrdiff_t red = IndexOf("CreateSolidBrush 0x0000FF");
    ASSERT_GE(green, 0);
    ASSERT_GT(blue, green);
    ASSERT_GT(red, blue);
    EXPECT_EQ(log[static_cast<std::size_t>(green + 1)], "CreatePen 0x00FF00");
    // The centre dot is drawn in the hand colour; then it is released, then flushed,
    // and only then does the caption begin.
    const std::ptrdiff_t centre = IndexOf("Ellipse 952 532 968 548");
    const std::ptrdiff_t flush = IndexOf("Flush");
    const std::ptrdiff_t caption = IndexOf("SaveState");
    EXPECT_GT(centre, red);
    EXPECT_GT(flush, centre);
    EXPECT_GT(caption, flush);
    std::size_t deletes = 0;
    for (std::ptrdiff_t i = centre; i < flush; ++i)
        deletes += log[static_cast<std::size_t>(i)].rfind("DeleteObject", 0) == 0;
    EXPECT_EQ(deletes, 2u);  // pen and brush of the hands
    EXPECT_EQ(Canvas().SelectedBrush(), test::TFakeCanvas::StockBrush);
    EXPECT_EQ(Canvas().SelectedPen(), test::TFakeCanvas::StockPen);
}

TEST_F(AnalogFace, PreviewDotsHaveRadiusOneAndTheCentreDotIsEmpty) {
    auto face = Make(152, 112);
    face->Paint(nullptr);
    const std::vector<std::string> e = Ellipses();
    ASSERT_EQ(e.size(), 73u);
    EXPECT_EQ(e[0], "75 12 77 14");   // (76, 13): radius 0 raised to 1
    EXPECT_EQ(e[60], "75 12 77 14");  // hour dots: radius 1
    EXPECT_EQ(e[72], "76 56 76 56");  // D = 0
}

TEST_F(AnalogFace, ObjectsBalanceOverManyFrames) {
    auto face = Make(640, 480);
    face->DisplaySeconds = true;
    face->Glow = 25;
    face->Afterglow = 40;
    const int live = Canvases.Counts->Live();
    for (int i = 0; i < 50; ++i) {
        Clock.Time.Second = static_cast<std::uint16_t>(i % 60);
        face->Paint(nullptr);
    }
    EXPECT_EQ(Canvases.Counts->Live(), live);
    EXPECT_EQ(Canvas().SavedStates(), 0u);
    face.reset();
    EXPECT_EQ(Canvases.Counts->Live(), 0);
    EXPECT_EQ(Canvases.Counts->BadDeletes, 0);
    EXPECT_EQ(Canvases.Counts->DeletedWhileSelected, 0);
    EXPECT_EQ(Canvases.Counts->SelectedAtDestroy, 0);
}

// The bounding box of a list of rectangles.
TRect Bounds(const std::vector<TRect>& rects) {
    TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const TRect& r : rects) {
        b.Left = std::min(b.Left, r.Left);
        b.Top = std::min(b.Top, r.Top);
        b.Right = std::max(b.Right, r.Right);
        b.Bottom = std::max(b.Bottom, r.Bottom);
    }
    return b;
}

bool Covers(const std::vector<TRect>& rects, std::int32_t x, std::int32_t y) {
    for (const TRect& r : rects)
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
    return false;
}

TEST_F(AnalogFace, RecordsEveryDotAndHandWithTheGlowMargin) {
    auto face = Make(1920, 1080);
    face->Glow = 25;  // GlowRadius 16, GlowMargin 32
    Clock.Time = {2026, 3, 6, 14, 12, 0, 0, 0};
    face->Paint(nullptr);
    EXPECT_EQ(face->GlowMargin, 32);
    const THistorySlot& slot = face->History[static_cast<std::size_t>(face->HistoryPos)];
    ASSERT_TRUE(slot.Rows && slot.Columns);
    // The hour dots at 12, 3, 6 and 9 reach furthest: 16 + 32 beyond their centres.
    EXPECT_EQ(Bounds(RectList(*slot.Rows)), (TRect{497, 77, 1423, 1003}));
    EXPECT_EQ(Bounds(RectList(*slot.Columns)), (TRect{77, 497, 1003, 1423}));
    // The hands' boxes are as wide as W + m to each side whatever the outline.
    EXPECT_TRUE(Covers(RectList(*slot.Rows), 960 + 27 + 31, 300));
    EXPECT_FALSE(Covers(RectList(*slot.Rows), 960 + 27 + 33, 300));
}

TEST_F(AnalogFace, SecondHandOnlyWithSeconds) {
    Clock.Time = {2026, 3, 6, 14, 12, 0, 15, 0};  // the second hand points right
    for (bool seconds : {false, true}) {
        auto face = Make(1920, 1080);
        face->DisplaySeconds = seconds;
        face->Afterglow = 50;  // recording on, GlowRadius 0
        face->Paint(nullptr);
        const THistorySlot& slot = face->History[static_cast<std::size_t>(face->HistoryPos)];
        ASSERT_TRUE(slot.Rows);
        EXPECT_EQ(Covers(RectList(*slot.Rows), 1200, 540), seconds);
        EXPECT_EQ(Canvas().At(1200, 540) != 0, seconds);
    }
}

}  // namespace
}  // namespace lumenface
