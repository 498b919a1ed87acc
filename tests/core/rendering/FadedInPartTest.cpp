// Frames with afterglow faded in tiles, on the real faces: a frame drawn
// whole now and then keeps the tiles that may be lit (a probe) to learn
// what it really changes, so that the next can be drawn in part; where
// drawing in part does not pay, the probes back off.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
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

// Frames faded in tiles or left as they were, probes, and probes the next
// frame could not use (drawn whole again).
struct TFrameCount {
    int Probes = 0, Faded = 0, Wasted = 0;
};

TFrameCount CountFrames(std::int32_t kind, const test::TTwinCase& c, int frames) {
    test::TFakeCanvasFactory canvases;
    canvases.Predicts = true;
    test::TDayLocale locale;
    TFixedClock clock{TSystemTime{2026, 3, 5, 6, 14, 23, 55, 100}};
    const TClockSettings settings{kind, c.Date, c.Seconds, c.Glow, c.Afterglow, RGB(40, 255, 90)};
    auto renderer = CreateClockRenderer(settings, {0, 0, c.Width, c.Height}, {canvases, locale, clock});
    TFrameCount count;
    bool probed = false;
    for (int frame = 0; frame < frames; ++frame) {
        renderer->Paint(nullptr);
        const TFrameKind kind = renderer->LastFrameKind();
        const bool faded = kind == TFrameKind::FadedInPart || kind == TFrameKind::Unchanged;
        count.Faded += faded;
        count.Wasted += probed && !faded;
        probed = renderer->LastFrameProbed();
        count.Probes += probed;
        test::StepTwinClock(clock, frame);
    }
    return count;
}

// The widest glow with the longest afterglow: what the glow reaches from
// what changes covers what is lit in most frames and not in some. A probe
// whose next frame is drawn whole again doubles the wait before the next
// (up to 32 frames), so of 320 frames at most a tenth is such a probe, yet
// probes go on, and find the frames that can be faded in tiles. Without
// glow the frames are faded in tiles and learn what they change
// themselves: probes come only after the history's warm-up and where the
// clock jumps far.
TEST(FadedInPart, ProbesBackOffWhereDrawingInPartDoesNotPay) {
    struct TCase {
        test::TTwinCase Settings;
        int MinFaded, MinProbes, MaxWasted;
    };
    const TCase cases[] = {
        {{100, 100, true, true, 640, 400}, 20, 1, 32},
        {{0, 50, true, true, 400, 250}, 280, 1, 0},
    };
    for (const TCase& c : cases)
        for (std::int32_t kind : {0, 1, 2}) {
            const TFrameCount count = CountFrames(kind, c.Settings, test::TwinFrames);
            EXPECT_GE(count.Faded, c.MinFaded) << c.Settings << " face " << kind;
            EXPECT_GE(count.Probes, c.MinProbes) << c.Settings << " face " << kind;
            EXPECT_LE(count.Wasted, c.MaxWasted) << c.Settings << " face " << kind;
        }
}

// A face that draws the same dot every frame and records a box around it
// whose margin changes once, at frame Change: the calls stay the same, yet
// where the glow spreads the dot's light and where the afterglow fades it
// change with the history alone, first where the new record arrives, and
// HistorySize frames later where the old one leaves.
class TSteadyDotFace : public TBitmapRenderer {
public:
    TSteadyDotFace(const TRect& bounds, const TRenderServices& services) : TBitmapRenderer(bounds, services) {}
    bool DrawsOnlyThroughCanvas() const override { return true; }
    int Frame = 0, Change = 0, MarginBefore = 0, MarginAfter = 0;

    void DrawFace() override {
        AdvanceHistory();
        TCanvas& dc = *MemDC;
        const TSelectedColor color(dc, RGB(40, 200, 255));
        const TRect dot{100, 60, 130, 90};
        dc.Ellipse(dot);
        const std::int32_t m = Frame < Change ? MarginBefore : MarginAfter;
        RecordRect(dot.Left - m, dot.Top - m, dot.Right + m, dot.Bottom + m);
    }
};

TEST(FadedInPart, FollowsWhereTheHistoryAloneChanges) {
    struct TCase {
        std::int32_t Glow, Afterglow, MarginBefore, MarginAfter;
    };
    const TCase cases[] = {{60, 100, 4, 40}, {60, 100, 40, 4}, {0, 100, 0, 30}, {0, 50, 30, 0}};
    for (const TCase& c : cases) {
        test::TFakeCanvasFactory canvases;
        canvases.Predicts = true;
        test::TDayLocale locale;
        TFixedClock clock{TSystemTime{2026, 3, 5, 6, 14, 23, 55, 100}};
        const TRenderServices services{canvases, locale, clock};
        TSteadyDotFace parts({0, 0, 240, 160}, services);
        TSteadyDotFace whole({0, 0, 240, 160}, services);
        whole.DrawsChangesOnly = false;
        int faded = 0;
        std::vector<std::uint32_t> before;
        for (int frame = 0; frame < 80; ++frame) {
            for (TSteadyDotFace* face : {&parts, &whole}) {
                face->Glow = c.Glow, face->Afterglow = c.Afterglow, face->Frame = frame, face->Change = 40;
                face->MarginBefore = c.MarginBefore, face->MarginAfter = c.MarginAfter;
            }
            ASSERT_EQ(test::PaintTwins(parts, whole, nullptr, before), "")
                << "glow " << c.Glow << " margins " << c.MarginBefore << ", " << c.MarginAfter << " frame " << frame;
            const TFrameKind kind = parts.LastFrameKind();
            faded += kind == TFrameKind::FadedInPart || kind == TFrameKind::Unchanged;
        }
        // Once the history is followed, the frames up to the change are left
        // as they are; after it, the light settles drawn whole for a while.
        EXPECT_GE(faded, 15) << "glow " << c.Glow;
    }
}

}  // namespace
}  // namespace lumenface
