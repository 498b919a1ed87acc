// Frames drawn again only where they changed, through the cairo canvas:
// every frame equals the one a twin draws whole (the face drawing straight
// onto its canvas), and every pixel that changed from the frame before lies
// in the changed area the renderer names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CairoCanvas.h"
#include "Clock.h"
#include "FaceFactory.h"
#include "IcuLocale.h"

namespace lumenface {
namespace {

struct TCase {
    std::int32_t Glow, Afterglow;
    bool Date, Seconds;
    std::int32_t Width, Height;
};

// The clock's moves: mostly a frame period, now and then a jump that
// changes every digit, the date, or the second hand's place only.
std::uint32_t StepAfter(int frame) {
    if (frame % 97 == 96) return 3 * 3600 * 1000 + 17 * 60 * 1000 + 300;
    if (frame % 41 == 40) return 59 * 1000;
    if (frame % 13 == 12) return 1000;
    return 200;
}

// The first pixel where the frames differ that no box holds, as text.
std::string OutsideChanges(const std::vector<std::uint32_t>& before, const std::uint32_t* now,
                           std::int32_t width, std::int32_t height, const TDrawnArea& changed) {
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (before[i] == now[i]) continue;
            const auto& boxes = changed.Boxes();
            const bool held = std::any_of(boxes.begin(), boxes.end(), [&](const TRect& b) {
                return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
            });
            if (!held) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

// A long date line: at the foot of a wide frame it runs under the dial.
struct TLongDateLocale : TLocale {
    std::string LongDate(const TSystemTime& t) override {
        return "Sunday the " + std::to_string(t.Day) + "th of a month that has a very long name indeed";
    }
    std::string ShortTime(const TSystemTime& t) override { return std::to_string(t.Hour) + ":" + std::to_string(t.Minute); }
    std::string LongTime(const TSystemTime& t) override { return ShortTime(t) + ":" + std::to_string(t.Second); }
};

// Paints frames of every face drawn in part and whole, comparing each, and
// expects at least minimumInPart of them to name where they changed.
void ExpectFramesDrawnInPartEqualWhole(TCanvasFactory& canvases, TLocale& locale, const TCase& c,
                                       int minimumInPart, std::uint16_t startSecond = 55);

class FrameUpdates : public ::testing::TestWithParam<TCase> {
protected:
    TCairoCanvasFactory Canvases;
    TIcuLocale Locale{"en_GB"};
};

TEST_P(FrameUpdates, EqualFramesDrawnWholeAndNameWhereTheyChange) {
    const TCase c = GetParam();
    // Afterglow changes every frame's pixels; the others say where.
    ExpectFramesDrawnInPartEqualWhole(Canvases, Locale, c, c.Afterglow == 0 ? 100 : 0);
}

// Drawing that is not recorded: a long date line at the foot of the frame.
// Clear of the recorded area, it is reached by the redrawn tiles when the
// second hand passes six o'clock (640 x 380); in a small frame the hands'
// recorded boxes sweep close by it (200 x 120).
TEST(FrameUpdatesNearTheDate, EqualFramesDrawnWhole) {
    TCairoCanvasFactory canvases;
    TLongDateLocale locale;
    ExpectFramesDrawnInPartEqualWhole(canvases, locale, TCase{25, 0, true, true, 640, 380}, 50, 20);
    ExpectFramesDrawnInPartEqualWhole(canvases, locale, TCase{100, 0, true, true, 200, 120}, 50, 20);
}

void ExpectFramesDrawnInPartEqualWhole(TCanvasFactory& canvases, TLocale& locale, const TCase& c,
                                       int minimumInPart, std::uint16_t startSecond) {
    const TRect rect{0, 0, c.Width, c.Height};
    const std::size_t pixels = std::size_t(c.Width) * std::size_t(c.Height);
    std::vector<std::uint32_t> screen(pixels);
    TPixelSurface target{screen.data(), c.Width, c.Height, c.Width};
    for (std::int32_t kind : {0, 1, 2}) {
        const TClockSettings settings{kind, c.Date, c.Seconds, c.Glow, c.Afterglow, RGB(40, 255, 90)};
        TFixedClock clock{TSystemTime{2026, 3, 6, 14, 23, 58, startSecond, 100}};
        auto parts = CreateClockRenderer(settings, rect, {canvases, locale, clock});
        auto whole = CreateClockRenderer(settings, rect, {canvases, locale, clock});
        whole->DrawsChangesOnly = false;
        std::vector<std::uint32_t> before(pixels);
        int inPart = 0;
        for (int frame = 0; frame < 160; ++frame) {
            std::copy(parts->FrameBits, parts->FrameBits + pixels, before.begin());
            parts->Paint(&target);
            whole->Paint(&target);
            const std::string at = "face " + std::to_string(kind) + " frame " + std::to_string(frame);
            const auto diff = std::mismatch(parts->FrameBits, parts->FrameBits + pixels, whole->FrameBits);
            ASSERT_TRUE(diff.first == parts->FrameBits + pixels)
                << at << ": pixel " << (diff.first - parts->FrameBits) % c.Width << ", "
                << (diff.first - parts->FrameBits) / c.Width << " is " << std::hex << *diff.first
                << " drawn in part and " << *diff.second << " drawn whole";
            TDrawnArea changed;
            if (frame > 0 && parts->ChangedArea(changed)) {
                ++inPart;
                EXPECT_EQ(OutsideChanges(before, parts->FrameBits, c.Width, c.Height, changed), "")
                    << at << " changed outside its changed area";
            }
            clock.Advance(StepAfter(frame));
        }
        EXPECT_GE(inPart, minimumInPart) << "face " << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FrameUpdates,
    ::testing::Values(TCase{25, 0, false, true, 640, 400},    // the defaults
                      TCase{25, 0, true, true, 400, 640},     // date on, portrait
                      TCase{100, 0, true, true, 640, 400},    // the widest glow
                      TCase{0, 0, true, false, 640, 400},     // no glow
                      TCase{40, 50, true, true, 320, 200},    // afterglow: drawn whole
                      TCase{25, 0, true, true, 152, 112},     // a preview
                      TCase{100, 0, false, true, 37, 23}));   // tiles cut by the edges

}  // namespace
}  // namespace lumenface
