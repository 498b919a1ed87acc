// Frames with afterglow faded in tiles, on the real faces: a frame drawn
// whole now and then keeps the tiles that may be lit (a probe) to learn
// what it really changes, so that the next can be drawn in part; where
// drawing in part does not pay, the probes back off.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Clock.h"
#include "DayLocale.h"
#include "FaceFactory.h"
#include "FakeCanvas.h"
#include "Locale.h"
#include "Renderer.h"
#include "TwinFrames.h"

namespace lumenface {
namespace {

struct TFrameCount {
    int Probes = 0, Faded = 0;
};

TFrameCount CountFrames(std::int32_t kind, const test::TTwinCase& c, int frames) {
    test::TFakeCanvasFactory canvases;
    canvases.Predicts = true;
    test::TDayLocale locale;
    TFixedClock clock{TSystemTime{2026, 3, 5, 6, 14, 23, 55, 100}};
    const TClockSettings settings{kind, c.Date, c.Seconds, c.Glow, c.Afterglow, RGB(40, 255, 90)};
    auto renderer = CreateClockRenderer(settings, {0, 0, c.Width, c.Height}, {canvases, locale, clock});
    TFrameCount count;
    for (int frame = 0; frame < frames; ++frame) {
        renderer->Paint(nullptr);
        count.Probes += renderer->LastFrameProbed();
        count.Faded += renderer->LastFrameKind() == TFrameKind::FadedInPart;
        test::StepTwinClock(clock, frame);
    }
    return count;
}

// The widest glow with the longest afterglow: what the glow reaches from
// what changes mostly covers what is lit, so few frames or none are faded
// in tiles, and once the waits have doubled a probe comes every 33 frames
// at most (of 320 frames, a dozen; a few more where a frame faded in tiles
// starts the waits again). Without glow the frames are faded in tiles and
// learn what they change themselves, so probes come only after the
// history's warm-up and where the clock jumps far.
TEST(FadedInPart, ProbesBackOffWhereDrawingInPartDoesNotPay) {
    struct TCase {
        test::TTwinCase Settings;
        int MinFaded, MinProbes, MaxProbes;
    };
    const TCase cases[] = {
        {{100, 100, true, true, 640, 400}, 0, 1, 24},
        {{0, 50, true, true, 400, 250}, 80, 1, 24},
    };
    for (const TCase& c : cases)
        for (std::int32_t kind : {0, 1, 2}) {
            const TFrameCount count = CountFrames(kind, c.Settings, test::TwinFrames);
            EXPECT_GE(count.Faded, c.MinFaded) << c.Settings << " face " << kind;
            EXPECT_GE(count.Probes, c.MinProbes) << c.Settings << " face " << kind;
            EXPECT_LE(count.Probes, c.MaxProbes) << c.Settings << " face " << kind;
        }
}

}  // namespace
}  // namespace lumenface
