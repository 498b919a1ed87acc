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

TEST(RendererChangedArea, HoldsEveryPixelThatDiffersFromTheFrameBefore) {
    test::TFakeCanvasFactory canvases;
    TChangingText locale;
    // In SYSTEMTIME order, with the weekday third: Saturday 14 March 2026, 9:59:57.100, just
    // before the hour gains a digit.
    TFixedClock clock{TSystemTime{2026, 3, 6, 14, 9, 59, 57, 100}};
    struct Case {
        std::int32_t W, H, Glow;
        bool Seconds, Date;
    };
    const Case cases[] = {{320, 200, 0, true, true},  {320, 200, 25, true, true}, {320, 200, 100, false, true},
                          {152, 112, 10, true, false}, {40, 30, 100, true, true}, {1, 1, 0, true, true}};
    for (const Case& c : cases)
        for (std::int32_t kind : {0, 1, 2}) {
            // The date flag goes in before the seconds flag, the reverse of their order in Case.
            const TClockSettings settings{kind, c.Date, c.Seconds, c.Glow, 0, RGB(200, 220, 255)};
            auto renderer = CreateClockRenderer(settings, {0, 0, c.W, c.H}, {canvases, locale, clock});
            // Taken after the renderer is created, and by reference, so later reads see each newly
            // painted frame.
            const test::TFakeCanvas& canvas = *canvases.Last;
            const std::string what = "face " + std::to_string(kind) + " " + std::to_string(c.W) + "x" +
                                     std::to_string(c.H) + " glow " + std::to_string(c.Glow);
            std::vector<std::uint32_t> before = canvas.Pixels;
            bool lessThanTheFrame = false;
            for (int frame = 0; frame < 30; ++frame) {
                renderer->Paint(nullptr);
                TDrawnArea changed;
                const bool known = renderer->ChangedArea(changed);
                // The first frame has none before it to compare with; every later one must report
                // an area.
                EXPECT_EQ(known, frame > 0) << what << " frame " << frame;
                if (known) {
                    const std::vector<bool> inside = Inside(changed, c.W, c.H);
                    // Checked one way only: a pixel inside the area may be unchanged, but one
                    // outside must be equal. At width 320, index 325 is reported as (5, 1).
                    for (std::size_t i = 0; i < before.size(); ++i)
                        ASSERT_TRUE(inside[i] || before[i] == canvas.Pixels[i])
                            << what << " frame " << frame << ": (" << i % c.W << ", " << i / c.W
                            << ") changed outside the area";
                    // One frame with a smaller area is enough; without this, an area that always
                    // covered everything would pass.
                    lessThanTheFrame |= Covered(inside) < std::int64_t{c.W} * c.H;
                }
                // Copied only after the comparison, which needs the older pixels.
                before = canvas.Pixels;
                clock.Advance(300);
            }
            // The 40x30 and 1x1 frames are exempt, as so little room may be covered whole.
            if (c.W >= 152) {
                EXPECT_TRUE(lessThanTheFrame) << what << ": the area always covered the frame";
            }
        }
}

// Afterglow keeps the last frames' light on a frame that does not start
// black: nothing is known of what changed, on that frame or the next.
TEST(RendererChangedArea, UnknownWithAfterglowAndOnTheFrameAfter) {
    test::TFakeCanvasFactory canvases;
    TChangingText locale;
    TFixedClock clock{TSystemTime{2026, 3, 6, 14, 9, 59, 57, 100}};
    for (std::int32_t kind : {0, 1, 2}) {
        const TClockSettings settings{kind, true, true, 25, 30, RGB(200, 220, 255)};
        auto renderer = CreateClockRenderer(settings, {0, 0, 320, 200}, {canvases, locale, clock});
        TDrawnArea changed;
        renderer->Paint(nullptr);
        // A second frame, so that the unknown area comes from the afterglow and not from being the
        // first frame.
        renderer->Paint(nullptr);
        EXPECT_FALSE(renderer->ChangedArea(changed)) << "face " << kind;
        // The next frame is painted without afterglow, but the one before it still had it, so the
        // difference stays unknown for one more frame.
        renderer->Afterglow = 0;
        renderer->Paint(nullptr);
        EXPECT_FALSE(renderer->ChangedArea(changed)) << "face " << kind << ", the frame after";
        renderer->Paint(nullptr);
        EXPECT_TRUE(renderer->ChangedArea(changed)) << "face " << kind << ", two frames after";
        // The clock stands still throughout this test, yet the reported area must hold something.
        EXPECT_FALSE(changed.IsEmpty());
    }
}

}  // namespace
}  // namespace lumenface
