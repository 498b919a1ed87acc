// Pixel facts of the three faces rendered through the cairo canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CairoCanvas.h"
#include "Clock.h"
#include "FaceFactory.h"
#include "IcuLocale.h"
#include "rr7segClock.h"
#include "rrAnalogClock.h"
#include "rrTextClock.h"

namespace lumenface {
namespace {

constexpr COLORREF Green = RGB(0, 255, 0);

class FacePixels : public ::testing::Test {
protected:
    void Make(std::int32_t kind, std::int32_t w, std::int32_t h, std::int32_t glow,
              std::int32_t afterglow, bool seconds) {
        const TClockSettings settings{kind, false, seconds, glow, afterglow, Green};
        Renderer = CreateClockRenderer(settings, {0, 0, w, h}, {Canvases, Locale, Clock});
        Screen.assign(std::size_t(w) * std::size_t(h), 0);
        Target = {Screen.data(), w, h, w};
    }
    void Paint() { Renderer->Paint(&Target); }
    std::uint32_t At(std::int32_t x, std::int32_t y) const {
        return Renderer->FrameBits[std::size_t(y) * std::size_t(Renderer->Width) + std::size_t(x)];
    }
    static std::uint32_t Green8(std::uint32_t pixel) { return (pixel >> 8) & 0xFF; }
    // The pixel at distance d from the dial's centre in the direction alpha.
    std::uint32_t Along(double alpha, double d) const {
        const double phi = (90 - alpha) * std::numbers::pi / 180;
        return At(Renderer->OriginX + Nearest(std::cos(phi) * d),
                  Renderer->OriginY - Nearest(std::sin(phi) * d));
    }
    TCairoCanvas& Canvas() { return dynamic_cast<TCairoCanvas&>(*Renderer->MemDC); }

    TCairoCanvasFactory Canvases;
    TIcuLocale Locale{"en_GB"};
    TFixedClock Clock{TSystemTime{2026, 3, 6, 14, 10, 9, 30, 0}};
    std::unique_ptr<TClockBitmapRenderer> Renderer;
    std::vector<std::uint32_t> Screen;
    TPixelSurface Target{};
};

// A frame that starts black clears only where the previous frame drew: with
// real glyphs and the date on, every face gives the pixels of a twin whose
// frame buffer is cleared whole before each frame.
TEST_F(FacePixels, ClearingWhereTheLastFrameDrewGivesTheFullyClearedPicture) {
    for (std::int32_t kind : {0, 1, 2}) {
        const TClockSettings settings{kind, true, kind != 1, 25, 0, Green};
        const TRect rect{0, 0, 640, 400};
        auto tracked = CreateClockRenderer(settings, rect, {Canvases, Locale, Clock});
        auto cleared = CreateClockRenderer(settings, rect, {Canvases, Locale, Clock});
        cleared->DrawsChangesOnly = false;  // the face draws every frame whole
        std::vector<std::uint32_t> screen(640 * 400);
        TPixelSurface target{screen.data(), 640, 400, 640};
        Clock.Time = {2026, 3, 6, 14, 9, 59, 58, 0};
        for (int frame = 0; frame < 12; ++frame) {
            tracked->Paint(&target);
            cleared->MemDC->FillBlack(rect);
            cleared->Paint(&target);
            ASSERT_TRUE(std::equal(tracked->FrameBits, tracked->FrameBits + 640 * 400, cleared->FrameBits))
                << "face " << kind << " frame " << frame;
            Clock.Advance(400);
        }
    }
}

TEST_F(FacePixels, SevenSegmentLightsExactlyTheSegmentsOfEachDigit) {
    for (std::uint16_t d = 0; d < 10; ++d) {
        // Every slot shows d: hour d d (hour tens up to 2), minutes d d, seconds d d.
        Clock.Time = {2026, 3, 6, 14, static_cast<std::uint16_t>(d < 3 ? d * 11 : 10 + d % 10),
                      static_cast<std::uint16_t>(d < 6 ? d * 11 : 50 + d),
                      static_cast<std::uint16_t>(d < 6 ? d * 11 : 50 + d), 0};
        Make(1, 1920, 1080, 0, 0, true);
        Paint();
        const TDigitLayout l = DigitLayout(1920, 1080, 216, true, 0);
        struct Slot {
            std::int32_t X, Size;
            std::uint16_t Value;
        };
        const std::uint16_t hour = Clock.Time.Hour, minute = Clock.Time.Minute,
                            second = Clock.Time.Second;
        const Slot slots[] = {{l.X[1], 216, std::uint16_t(hour % 10)},
                              {l.X[3], 216, std::uint16_t(minute / 10)},
                              {l.X[4], 216, std::uint16_t(minute % 10)},
                              {l.X[5], 108, std::uint16_t(second / 10)},
                              {l.X[6], 108, std::uint16_t(second % 10)}};
        for (const Slot& s : slots)
            for (std::int32_t k = 0; k < 7; ++k) {
                const std::vector<TPoint> p = SegmentPolygon(k, s.X, l.OriginY, s.Size, s.Size, 10);
                std::int64_t sx = 0, sy = 0;
                for (const TPoint& q : p) sx += q.X, sy += q.Y;
                const auto n = std::int64_t(p.size()) * 6;
                const std::uint32_t pixel = At(std::int32_t(sx / n), std::int32_t(sy / n));
                const bool lit = (DigitPatterns[s.Value] >> k & 1) != 0;
                EXPECT_EQ(pixel, lit ? PixelFromColor(Green) : 0u)
                    << "digit " << s.Value << " at " << s.X << " segment " << k;
            }
    }
}

TEST_F(FacePixels, HandsPointWhereTheTimeSays) {
    struct Case {
        std::uint16_t H, M, S;
    };
    for (const Case c : {Case{3, 0, 15}, Case{9, 30, 45}, Case{7, 20, 5}, Case{12, 45, 30}}) {
        Clock.Time = {2026, 3, 6, 14, c.H, c.M, c.S, 0};
        Make(0, 1920, 1080, 0, 0, true);
        Paint();
        const double hour = ((c.H % 12) + c.M / 60.0) * 30, minute = (c.M + c.S / 60.0) * 6,
                     second = c.S * 6.0;
        EXPECT_EQ(Green8(Along(hour, 415 * 0.35)), 255) << c.H << ":" << c.M;
        EXPECT_EQ(Green8(Along(minute, 415 * 0.8)), 255) << c.H << ":" << c.M;
        EXPECT_EQ(Green8(Along(second, 415 * 0.95)), 255) << c.H << ":" << c.M;
        // Where no hand points, the dial is dark inside the ring.
        for (double alpha = 0; alpha < 360; alpha += 7.5) {
            const auto near = [&](double a) { return std::abs(std::remainder(alpha - a, 360)) < 12; };
            if (near(hour) || near(minute) || near(second)) continue;
            EXPECT_EQ(Along(alpha, 415 * 0.5), 0u) << c.H << ":" << c.M << " at " << alpha;
        }
    }
}

TEST_F(FacePixels, GlowHaloOutsideAHandAndNoneWithoutGlow) {
    // 12:15:00: the minute hand points right, 8.7 pixels to each side of its
    // axis half-way out; 14 pixels above the axis lies outside it.
    Clock.Time = {2026, 3, 6, 14, 12, 15, 0, 0};
    Make(0, 1920, 1080, 0, 0, false);
    Paint();
    EXPECT_EQ(At(960 + 207, 540), PixelFromColor(Green));
    EXPECT_EQ(At(960 + 207, 540 - 14), 0u);
    Make(0, 1920, 1080, 25, 0, false);
    Paint();
    EXPECT_EQ(At(960 + 207, 540), PixelFromColor(Green));  // sharp on top of its halo
    const std::uint32_t halo = At(960 + 207, 540 - 14);
    EXPECT_GT(Green8(halo), 0u);
    EXPECT_LT(Green8(halo), 255u);
    // Far from everything, black either way.
    EXPECT_EQ(At(960 + 207, 540 - 200), 0u);
}

TEST_F(FacePixels, SecondHandLeavesAnAfterglowTrailThatFadesOut) {
    // 03:40: the hour and minute hands are away from 12, where the second hand stands.
    Clock.Time = {2026, 3, 6, 14, 3, 40, 0, 0};
    Make(0, 1920, 1080, 0, 100, true);
    const std::int32_t x = 960, y = 540 - 373;  // 0.9 R up the second hand
    for (int frame = 0; frame < 5; ++frame) {  // second 0: the hand stays at 12
        Paint();
        ASSERT_EQ(At(x, y), PixelFromColor(Green)) << frame;
        Clock.Time.Milliseconds = std::uint16_t(Clock.Time.Milliseconds + 200);
    }
    std::uint32_t expected = 255;
    for (int frame = 0; frame < 25; ++frame) {
        Clock.Time.Milliseconds = std::uint16_t((frame * 200) % 1000);
        Clock.Time.Second = std::uint16_t(1 + frame / 5);
        Paint();
        if (frame < 20) expected = expected * 100 / 150;  // dimmed by 100/150 a frame
        EXPECT_EQ(At(x, y), expected << 8) << "frame " << frame;
    }
    EXPECT_EQ(At(x, y), 0u);
}

TEST_F(FacePixels, TextFaceBlinksTheColon) {
    Clock.Time = {2026, 3, 6, 14, 10, 41, 7, 300};
    Make(2, 1024, 768, 0, 0, false);
    Paint();
    const std::vector<std::uint32_t> blank(Renderer->FrameBits,
                                           Renderer->FrameBits + 1024 * 768);
    Clock.Time.Milliseconds = 600;
    Paint();
    // The two frames differ, only inside the text's middle cell.
    auto& face = dynamic_cast<TTextClockRenderer&>(*Renderer);
    const TCanvasObject previous = Canvas().SelectObject(face.FaceFont);
    const TSize cell = Canvas().TextExtent("0");
    Canvas().SelectObject(previous);
    ASSERT_GT(cell.Cx, 40);
    std::int32_t changed = 0;
    for (std::int32_t y = 0; y < 768; ++y)
        for (std::int32_t x = 0; x < 1024; ++x)
            if (At(x, y) != blank[std::size_t(y) * 1024 + std::size_t(x)]) {
                ++changed;
                EXPECT_GE(x, 512 - cell.Cx);
                EXPECT_LT(x, 512 + cell.Cx);
            }
    EXPECT_GT(changed, 50);
}

TEST_F(FacePixels, ObjectsBalanceOverManyFrames) {
    for (std::int32_t kind : {0, 1, 2}) {
        Make(kind, 640, 480, 25, 60, true);
        const std::int64_t live = Canvas().LiveObjects();
        const TCanvasObject brush = Canvas().SelectedBrush(), pen = Canvas().SelectedPen(),
                            font = Canvas().SelectedFont();
        for (int i = 0; i < 100; ++i) {
            Clock.Time.Second = std::uint16_t(i % 60);
            Clock.Time.Milliseconds = std::uint16_t(i * 200 % 1000);
            Paint();
        }
        EXPECT_EQ(Canvas().LiveObjects(), live) << kind;
        // The dial and the digits make a brush and a pen per pass; the text
        // face only has its two fonts.
        EXPECT_GT(Canvas().ObjectsCreated, kind == 2 ? 1 : 100) << kind;
        EXPECT_EQ(Canvas().SelectedBrush(), brush) << kind;
        EXPECT_EQ(Canvas().SelectedPen(), pen) << kind;
        EXPECT_EQ(Canvas().SelectedFont(), font) << kind;
    }
}

TEST_F(FacePixels, PreviewOfEachFaceDrawsSomething) {
    for (std::int32_t kind : {0, 1, 2}) {
        Make(kind, 152, 112, 25, 0, true);
        Paint();
        std::int32_t lit = 0;
        for (std::int32_t y = 0; y < 95; ++y)  // above the caption
            for (std::int32_t x = 0; x < 152; ++x) lit += Green8(At(x, y)) > 0;
        EXPECT_GT(lit, 30) << kind;
        EXPECT_EQ(Screen, std::vector<std::uint32_t>(Renderer->FrameBits,
                                                     Renderer->FrameBits + 152 * 112));
    }
}

}  // namespace
}  // namespace lumenface
