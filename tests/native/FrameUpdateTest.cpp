// Frames drawn again only where they changed, through the cairo canvas:
// every frame equals the one a twin draws whole (the face drawing straight
// onto its canvas), and every pixel that changed from the frame before lies
// in the changed area the renderer names (TwinFrameChecks.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CairoCanvas.h"
#include "IcuLocale.h"
#include "TwinFrameChecks.h"

namespace lumenface {
namespace {

using test::TTwinCase;

// A long date line: at the foot of a wide frame it runs under the dial.
struct TLongDateLocale : TLocale {
    std::string LongDate(const TSystemTime& t) override {
        return "Sunday the " + std::to_string(t.Day) + "th of a month that has a very long name indeed";
    }
    std::string ShortTime(const TSystemTime& t) override { return std::to_string(t.Hour) + ":" + std::to_string(t.Minute); }
    std::string LongTime(const TSystemTime& t) override { return ShortTime(t) + ":" + std::to_string(t.Second); }
};

class FrameUpdates : public ::testing::TestWithParam<TTwinCase> {
protected:
    TCairoCanvasFactory Canvases;
    TIcuLocale Locale{"en_GB"};
};

// The frames' copies go to a screen of the frame's size.
struct TScreen {
    explicit TScreen(const TTwinCase& c) : Pixels(std::size_t(c.Width) * std::size_t(c.Height)) {
        Surface = {Pixels.data(), c.Width, c.Height, c.Width};
    }
    std::vector<std::uint32_t> Pixels;
    TPixelSurface Surface{};
};

TEST_P(FrameUpdates, EqualFramesDrawnWholeAndNameWhereTheyChange) {
    TScreen screen(GetParam());
    test::ExpectFramesDrawnInPartEqualWhole(Canvases, Locale, &screen.Surface, GetParam(),
                                            test::MinimumInPart(GetParam()));
}

// Larger frames, fewer of them: the defaults, portrait, the widest glow,
// afterglow with a glow between the table's, and the widest glow with the
// longest afterglow.
class LargerFrameUpdates : public FrameUpdates {};

// With afterglow and glow, frames are faded in tiles once what changes is
// small beside what is lit: at 1920 x 1080 and glow 25 the analog and the
// seven-segment faces' frames, not the text's, whose changes reach all of it.
test::TInPartMinimum AtLeastInPart(const TTwinCase& c) {
    if (c.Afterglow == 0) return 8;
    return {159, c.Width >= 1920 ? 200 : 0};
}

TEST_P(LargerFrameUpdates, EqualFramesDrawnWholeAndNameWhereTheyChange) {
    TScreen screen(GetParam());
    test::ExpectFramesDrawnInPartEqualWhole(Canvases, Locale, &screen.Surface, GetParam(),
                                            AtLeastInPart(GetParam()), 160);
}

// Drawing that is not recorded: a long date line at the foot of the frame.
// Clear of the recorded area, it is reached by the redrawn tiles when the
// second hand passes six o'clock (640 x 380); in a small frame the hands'
// recorded boxes sweep close by it (200 x 120).
TEST(FrameUpdatesNearTheDate, EqualFramesDrawnWhole) {
    TCairoCanvasFactory canvases;
    TLongDateLocale locale;
    const TSystemTime start{2026, 3, 5, 6, 14, 23, 20, 100};
    for (const TTwinCase& c : {TTwinCase{25, 0, true, true, 640, 380}, TTwinCase{100, 0, true, true, 200, 120}}) {
        TScreen screen(c);
        test::ExpectFramesDrawnInPartEqualWhole(canvases, locale, &screen.Surface, c, c.Width > 300 ? 50 : 5,
                                                test::TwinFrames, start);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, FrameUpdates, ::testing::ValuesIn(test::TwinCases()));
INSTANTIATE_TEST_SUITE_P(Settings, LargerFrameUpdates,
                         ::testing::Values(TTwinCase{25, 0, false, true, 640, 400}, TTwinCase{25, 0, true, true, 400, 640},
                                           TTwinCase{100, 0, true, true, 640, 400},
                                           TTwinCase{40, 50, true, true, 320, 200},
                                           TTwinCase{25, 50, false, true, 1920, 1080},
                                           TTwinCase{100, 100, true, true, 640, 400}));

}  // namespace
}  // namespace lumenface
