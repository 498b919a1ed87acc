// The renderer's changed area, on the real faces: after each frame, every
// pixel that differs from the frame before lies in one of its boxes.
#include "Renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Clock.h"
#include "FaceFactory.h"
#include "FakeCanvas.h"
#include "Locale.h"

namespace lumenface {
namespace {

// Times and dates that change their length as the clock runs.
struct TChangingText : TLocale {
    // Odd seconds give 6 characters and even ones 23, so a shorter text must also count the pixels
    // the longer one leaves behind.
    std::string LongDate(const TSystemTime& t) override { return t.Second % 2 ? "Sat 14" : "Saturday, 14 March 2026"; }
    std::string ShortTime(const TSystemTime& t) override {
        // The hour has no leading zero, so the text grows from 9:59 to 10:00.
        return std::to_string(t.Hour) + ":" + (t.Minute < 10 ? "0" : "") + std::to_string(t.Minute);
    }
    std::string LongTime(const TSystemTime& t) override {
        return ShortTime(t) + ":" + (t.Second < 10 ? "0" : "") + std::to_string(t.Second);
    }
};

// How many pixels are inside.
std::int64_t Covered(const std::vector<bool>& inside) {
    // Counts marked pixels instead of adding up box areas, so overlapping boxes count once.
    std::int64_t n = 0;
    for (bool b : inside) n += b;
    return n;
}

// Which pixels of a w x h frame the boxes cover.
std::vector<bool> Inside(const TDrawnArea& area, std::int32_t w, std::int32_t h) {
    std::vector<bool> inside(static_cast<std::size_t>(w) * h, false);
    for (const TRect& box : area.Boxes()) {
        // Clipped first, since a box reaching past the frame would mark pixels of a neighbouring
        // row or write outside the vector.
        const TRect r = Intersection(box, {0, 0, w, h});
        for (std::int32_t y = r.Top; y < r.Bottom; ++y)
            for (std::int32_t x = r.Left; x < r.Right; ++x) inside[static_cast<std::size_t>(y) * w + x] = true;
    }
    return inside;
}

// Paints a frame and checks its changed area against the frame before
// (`before`, moved on to this frame): "" when it holds every pixel that
// differs, the first one outside it otherwise. `known` and `covered` (how
// many pixels the area covers) are set.
std::string PaintAndCheck(TBitmapRenderer& renderer, const test::TFakeCanvas& canvas,
                          std::vector<std::uint32_t>& before, bool& known, std::int64_t& covered) {
    renderer.Paint(nullptr);
    TDrawnArea changed;
    known = renderer.ChangedArea(changed);
    std::string outside;
    if (known) {
        const std::vector<bool> inside = Inside(changed, renderer.Width, renderer.Height);
        for (std::size_t i = 0; i < before.size() && outside.empty(); ++i)
            if (!inside[i] && before[i] != canvas.Pixels[i])
                outside = "(" + std::to_string(i % renderer.Width) + ", " + std::to_string(i / renderer.Width) +
                          ") changed outside the area";
        covered = Covered(inside);
    }
    before = canvas.Pixels;
    return outside;
}

TEST(RendererChangedArea, HoldsEveryPixelThatDiffersFromTheFrameBefore) {
    test::TFakeCanvasFactory canvases;
    TChangingText locale;
    TFixedClock clock{TSystemTime{2026, 3, 6, 14, 9, 59, 57, 100}};
    struct Case {
        std::int32_t W, H, Glow;
        bool Seconds, Date;
        std::int32_t Afterglow = 0;
    };
    const Case cases[] = {{320, 200, 0, true, true},     {320, 200, 25, true, true},     {320, 200, 100, false, true},
                          {152, 112, 10, true, false},   {40, 30, 100, true, true},      {1, 1, 0, true, true},
                          {320, 200, 0, true, true, 30}, {320, 200, 100, true, true, 100}, {152, 112, 25, false, true, 50},
                          {40, 30, 100, true, false, 100}};
    for (const Case& c : cases)
        for (std::int32_t kind : {0, 1, 2}) {
            const TClockSettings settings{kind, c.Date, c.Seconds, c.Glow, c.Afterglow, RGB(200, 220, 255)};
            auto renderer = CreateClockRenderer(settings, {0, 0, c.W, c.H}, {canvases, locale, clock});
            const test::TFakeCanvas& canvas = *canvases.Last;
            const std::string what = "face " + std::to_string(kind) + " " + std::to_string(c.W) + "x" +
                                     std::to_string(c.H) + " glow " + std::to_string(c.Glow) + " afterglow " +
                                     std::to_string(c.Afterglow);
            std::vector<std::uint32_t> before = canvas.Pixels;
            bool lessThanTheFrame = false;
            for (int frame = 0; frame < 30; ++frame) {
                bool known = false;
                std::int64_t covered = 0;
                ASSERT_EQ(PaintAndCheck(*renderer, canvas, before, known, covered), "") << what << " frame " << frame;
                EXPECT_EQ(known, frame > 0) << what << " frame " << frame;
                lessThanTheFrame |= known && covered < std::int64_t{c.W} * c.H;
                clock.Advance(300);
            }
            if (c.W >= 152) {
                EXPECT_TRUE(lessThanTheFrame) << what << ": the area always covered the frame";
            }
        }
}

// With afterglow the tiles a frame changed are known from the second frame
// on, and so are the boxes of the frame after afterglow is switched off
// (only where the buffer was still lit is cleared) and on again. A frame
// drawn the plain way (every pixel of the history faded and blurred) knows
// nothing of what changed, on that frame or the next.
TEST(RendererChangedArea, KnownWithAfterglowAndWhenItIsSwitched) {
    test::TFakeCanvasFactory canvases;
    TChangingText locale;
    TFixedClock clock{TSystemTime{2026, 3, 6, 14, 9, 59, 57, 100}};
    struct Step {
        std::int32_t Afterglow;
        bool Known;
    };
    for (bool inPart : {true, false})
        for (std::int32_t kind : {0, 1, 2}) {
            const TClockSettings settings{kind, true, true, 25, 30, RGB(200, 220, 255)};
            auto renderer = CreateClockRenderer(settings, {0, 0, 320, 200}, {canvases, locale, clock});
            renderer->DrawsChangesOnly = inPart;
            const test::TFakeCanvas& canvas = *canvases.Last;
            std::vector<std::uint32_t> before = canvas.Pixels;
            const std::vector<Step> steps =
                inPart ? std::vector<Step>{{30, false}, {30, true}, {30, true}, {0, true}, {0, true}, {100, true}, {100, true}}
                       : std::vector<Step>{{30, false}, {30, false}, {0, false}, {0, true}};
            for (std::size_t i = 0; i < steps.size(); ++i) {
                const std::string what = "face " + std::to_string(kind) + (inPart ? " in part" : " plain") +
                                         " frame " + std::to_string(i);
                renderer->Afterglow = steps[i].Afterglow;
                bool known = false;
                std::int64_t covered = 0;
                ASSERT_EQ(PaintAndCheck(*renderer, canvas, before, known, covered), "") << what;
                EXPECT_EQ(known, steps[i].Known) << what;
                if (known) {
                    EXPECT_GT(covered, 0) << what;
                }
                clock.Advance(1000);
            }
        }
}

}  // namespace
}  // namespace lumenface
