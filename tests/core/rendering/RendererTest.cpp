#include "Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Clock.h"
#include "FX.h"
#include "FakeCanvas.h"
#include "Locale.h"
#include "OSError.h"

namespace lumenface {
namespace {

struct TNoLocale : TLocale {
    std::string LongDate(const TSystemTime&) override { return "date"; }
    std::string ShortTime(const TSystemTime&) override { return "time"; }
    std::string LongTime(const TSystemTime&) override { return "time"; }
};

// A face that logs each DrawFace into the canvas's log, says what happened to
// the frame since its previous call ("fade" when the frame changed before the
// first call of a frame without being cleared, "glow" when it changed
// between the two calls), draws noise over the whole frame (the same every
// time) and records a few rectangles, one of them partly outside.
class TLoggingFace : public TBitmapRenderer {
public:
    TLoggingFace(const TRect& bounds, const TRenderServices& services)
        : TBitmapRenderer(bounds, services) {}

    std::vector<TRect> Shapes{{10, 5, 40, 20}, {30, 10, 60, 30}, {-5, 50, 20, 80}};
    std::vector<std::vector<std::uint32_t>> AtEntry;  // the frame as each call found it
    std::vector<std::uint32_t> Drawn;                 // the frame as the last call left it
    bool DrawNoise = true;

    test::TFakeCanvas& Canvas() { return static_cast<test::TFakeCanvas&>(*MemDC); }
    std::vector<std::uint32_t> Frame() const { return {FrameBits, FrameBits + Width * Height}; }

    void DrawFace() override {
        const std::vector<std::uint32_t> now = Frame();
        const bool cleared = std::all_of(now.begin(), now.end(), [](std::uint32_t p) { return p == 0; });
        if (!Drawn.empty() && now != Drawn && !cleared)
            Canvas().Note(SecondCallDue ? "glow" : "fade");
        Canvas().Note(Recording ? "DrawFace recording" : "DrawFace");
        AtEntry.push_back(now);
        SecondCallDue = Recording && Glow > 0;

        AdvanceHistory();
        if (DrawNoise) {
            std::mt19937 rng(42);
            for (std::int32_t i = 0; i < Width * Height; ++i) FrameBits[i] = rng() & 0x00FFFFFF;
            NoteDrawn({0, 0, Width, Height});
        }
        for (const TRect& r : Shapes) RecordRect(r.Left, r.Top, r.Right, r.Bottom);
        Drawn = Frame();
    }

private:
    bool SecondCallDue = false;  // the previous call was a glowing frame's first
};

class Renderer : public ::testing::Test {
protected:
    test::TFakeCanvasFactory Canvases;
    TNoLocale Locale;
    TFixedClock Clock{TSystemTime{2026, 3, 6, 14, 10, 9, 30, 0}};
    TRenderServices Services{Canvases, Locale, Clock};
};

// Which pixels the recorded shapes cover inside a W x H frame, as maximal
// runs: rows as (left, y, right, y + 1), columns exchanged as (top, x, bottom, x + 1).
struct TRuns {
    std::vector<TRect> Rows, Columns;
};
TRuns RunsOf(const std::vector<TRect>& shapes, std::int32_t w, std::int32_t h) {
    std::vector<char> mask(static_cast<std::size_t>(w * h), 0);
    for (const TRect& r : shapes)
        for (std::int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, h); ++y)
            for (std::int32_t x = std::max(r.Left, 0); x < std::min(r.Right, w); ++x)
                mask[static_cast<std::size_t>(y * w + x)] = 1;
    TRuns runs;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w;) {
            if (!mask[static_cast<std::size_t>(y * w + x)]) { ++x; continue; }
            std::int32_t end = x;
            while (end < w && mask[static_cast<std::size_t>(y * w + end)]) ++end;
            runs.Rows.push_back({x, y, end, y + 1});
            x = end;
        }
    for (std::int32_t x = 0; x < w; ++x)
        for (std::int32_t y = 0; y < h;) {
            if (!mask[static_cast<std::size_t>(y * w + x)]) { ++y; continue; }
            std::int32_t end = y;
            while (end < h && mask[static_cast<std::size_t>(end * w + x)]) ++end;
            runs.Columns.push_back({y, x, end, x + 1});
            y = end;
        }
    return runs;
}

std::vector<std::string> Events(const test::TFakeCanvas& c) {
    std::vector<std::string> out;
    for (const std::string& e : c.Log)
        out.push_back(e.rfind("FillBlack", 0) == 0 ? "clear" : e.rfind("CopyTo", 0) == 0 ? "copy" : e);
    return out;
}

TEST_F(Renderer, FrameCycleOrderForEachEffectCombination) {
    struct Case {
        std::int32_t Glow, Afterglow;
        std::vector<std::string> First, Second;  // the first and second frame's calls
    };
    const Case cases[] = {
        {0, 0, {"clear", "DrawFace", "copy"}, {"clear", "DrawFace", "copy"}},
        // The first frame has nothing to fade: the history is still empty.
        {0, 40, {"DrawFace recording", "copy"}, {"fade", "DrawFace recording", "copy"}},
        {25, 0,
         {"clear", "DrawFace recording", "glow", "DrawFace", "copy"},
         {"clear", "DrawFace recording", "glow", "DrawFace", "copy"}},
        {25, 40,
         {"DrawFace recording", "glow", "DrawFace", "copy"},
         {"fade", "DrawFace recording", "glow", "DrawFace", "copy"}},
    };
    for (const Case& c : cases) {
        TLoggingFace face({0, 0, 240, 64}, Services);
        face.Glow = c.Glow;
        face.Afterglow = c.Afterglow;
        face.Paint(nullptr);
        EXPECT_EQ(Events(face.Canvas()), c.First) << c.Glow << "/" << c.Afterglow;
        face.Canvas().Log.clear();
        face.Paint(nullptr);
        EXPECT_EQ(Events(face.Canvas()), c.Second) << c.Glow << "/" << c.Afterglow;
        // Only the glow turns recording off again before the copy.
        EXPECT_EQ(face.Recording, c.Glow == 0 && c.Afterglow > 0);
        if (c.Glow == 0 && c.Afterglow == 0) {  // nothing advanced or recorded
            EXPECT_EQ(face.HistoryPos, 0);
            for (const THistorySlot& slot : face.History) EXPECT_FALSE(slot.Rows || slot.Columns);
        } else {
            EXPECT_EQ(face.HistoryPos, 2);  // one advance per frame
        }
    }
}

TEST_F(Renderer, TheFrameIsCopiedOnceToTheBoundsTopLeft) {
    TLoggingFace face({1280, 0, 2304, 768}, Services);
    EXPECT_EQ(face.Width, 1024);
    EXPECT_EQ(face.Height, 768);
    ASSERT_EQ(Canvases.Made, 1);
    EXPECT_EQ(Canvases.Last->Width, 1024);
    EXPECT_EQ(Canvases.Last->Height, 768);
    int target = 0;
    face.Paint(&target);
    const test::TFakeCanvas& canvas = face.Canvas();
    EXPECT_EQ(canvas.Copies, 1);
    EXPECT_EQ(canvas.CopyTarget, &target);
    EXPECT_EQ(canvas.CopyX, 1280);
    EXPECT_EQ(canvas.CopyY, 0);
    EXPECT_EQ(canvas.LastCopy, face.Frame());
}

TEST_F(Renderer, AFailedCopyLeavesPaint) {
    TLoggingFace face({0, 0, 16, 16}, Services);
    face.Canvas().FailCopy = 6;
    try {
        face.Paint(nullptr);
        FAIL() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Code(), 6);
    }
    face.Canvas().FailCopy.reset();
    face.Paint(nullptr);  // the next frame starts normally
    EXPECT_EQ(face.Canvas().Copies, 1);
}

TEST_F(Renderer, GlowRadiusExamples) {
    struct Case {
        std::int32_t Width, Glow, Radius;
    };
    const Case cases[] = {{1024, 25, 8}, {1920, 100, 64}, {152, 25, 1}, {119, 25, 0},
                          {1, 25, 0},    {1920, 0, 0},    {3840, 100, 128}};
    for (const Case& c : cases) {
        TLoggingFace face({0, 0, c.Width, 1}, Services);
        face.Glow = c.Glow;
        EXPECT_EQ(face.GlowRadius(), c.Radius) << c.Width << " " << c.Glow;
    }
}

// Between the two calls the pixels under the recorded union (clipped to the
// frame) are box-blurred, rows then columns, with GlowRadius; every other
// pixel is left as the first call drew it.
TEST_F(Renderer, GlowBlursExactlyTheRecordedUnion) {
    constexpr std::int32_t W = 240, H = 64;
    TLoggingFace face({0, 0, W, H}, Services);
    face.Glow = 25;  // radius 2
    face.Paint(nullptr);
    ASSERT_EQ(face.AtEntry.size(), 2u);
    const std::vector<std::uint32_t>& drawn = face.Drawn;  // the same noise each call
    std::vector<std::uint32_t> expected = drawn;
    const TRuns runs = RunsOf(face.Shapes, W, H);
    BlurSpans({expected.data(), W, H, W}, runs.Rows.data(), static_cast<std::int32_t>(runs.Rows.size()),
              2, runs.Columns.data(), static_cast<std::int32_t>(runs.Columns.size()), 2);
    const std::vector<std::uint32_t>& blurred = face.AtEntry[1];
    EXPECT_EQ(blurred, expected);
    int changedInside = 0, changedOutside = 0;
    std::vector<char> inside(W * H, 0);
    for (const TRect& r : runs.Rows)
        for (std::int32_t x = r.Left; x < r.Right; ++x) inside[r.Top * W + x] = 1;
    for (std::int32_t i = 0; i < W * H; ++i)
        (inside[i] ? changedInside : changedOutside) += blurred[i] != drawn[i];
    EXPECT_GT(changedInside, 1000);
    EXPECT_EQ(changedOutside, 0);
}

// With afterglow and no glow, last frame's pixels under the history's union
// are dimmed to Afterglow/150 before the face draws; the rest stays.
TEST_F(Renderer, AfterglowDimsLastFramesPixelsUnderTheHistory) {
    constexpr std::int32_t W = 240, H = 64;
    TLoggingFace face({0, 0, W, H}, Services);
    face.Afterglow = 40;
    face.Paint(nullptr);
    const std::vector<std::uint32_t> last = face.Frame();
    face.Paint(nullptr);
    ASSERT_EQ(face.AtEntry.size(), 2u);
    const std::vector<std::uint32_t>& dimmed = face.AtEntry[1];
    std::vector<char> inside(W * H, 0);
    for (const TRect& r : RunsOf(face.Shapes, W, H).Rows)
        for (std::int32_t x = r.Left; x < r.Right; ++x) inside[r.Top * W + x] = 1;
    for (std::int32_t i = 0; i < W * H; ++i) {
        std::uint32_t want = last[i];
        if (inside[i]) {
            want = 0;
            for (int shift = 0; shift < 24; shift += 8)
                want |= (((last[i] >> shift) & 0xFF) * 40 / 150) << shift;
        }
        ASSERT_EQ(dimmed[i], want) << "pixel " << i % W << "," << i / W;
    }
}

// A face whose records cover its drawing only in part: slanted quads filled
// and recorded as quads shifted by a few pixels, dots recorded by boxes that
// are sometimes too small, text that is never recorded. Positions come from
// the frame number, so every frame draws a little elsewhere.
class TLooseRecordFace : public TBitmapRenderer {
public:
    TLooseRecordFace(const TRect& bounds, const TRenderServices& services)
        : TBitmapRenderer(bounds, services) {}
    int Frame = 0;

    void DrawFace() override {
        AdvanceHistory();
        std::mt19937 rng(static_cast<unsigned>(Frame));
        const auto at = [&](int n) { return static_cast<std::int32_t>(rng() % static_cast<unsigned>(n)); };
        TCanvas& dc = *MemDC;
        {
            const TSelectedColor color(dc, RGB(40, 200, 255));
            for (int i = 0; i < 6; ++i) {
                const std::int32_t x = at(Width), y = at(Height), w = 1 + at(20), h = 1 + at(20);
                dc.Ellipse({x, y, x + w, y + h});
                // Wide enough for the glow's reach across, short by 0 to 3
                // rows at the bottom (0: covers the dot's box).
                RecordRect(x - 40, y - 40, x + w + 40, y + h - at(4));
            }
        }
        for (int i = 0; i < 4; ++i) {
            const std::int32_t x = at(Width) * 6, y = at(Height) * 6, len = 60 + at(400), slant = at(120) - 60;
            TPoint quad[4] = {{x, y}, {x + 24, y}, {x + 24 + slant, y + len}, {x + slant, y + len}};
            FillFramePolygon(Surface(), quad, 4, RGB(255, 120, 0), 6);
            const std::int32_t dx = at(5) - 2, dy = at(5) - 2;  // the record off by a few pixels
            TPoint record[4] = {{x / 6 + dx - 1, y / 6 + dy - 1},
                                {(x + 24) / 6 + dx + 1, y / 6 + dy - 1},
                                {(x + 24 + slant) / 6 + dx + 1, (y + len) / 6 + dy + 1},
                                {(x + slant) / 6 + dx - 1, (y + len) / 6 + dy + 1}};
            RecordPolygon(record, 4);
        }
        dc.SetTextColor(RGB(255, 255, 0));
        dc.TextOut(at(Width), at(Height), "glow");
        dc.Flush();
    }
};

// Clearing only where frames drew, and blurring only the recorded area
// within reach of what was drawn, give the pixels of a twin that declares
// its whole frame drawn, also where records miss part of the drawing.
TEST_F(Renderer, TrackingGivesTheSamePixelsWhereRecordsMissPartOfTheDrawing) {
    for (std::int32_t glow : {25, 60, 100}) {
        TLooseRecordFace tracked({0, 0, 240, 160}, Services);
        test::TFakeCanvas& trackedCanvas = *Canvases.Last;
        TLooseRecordFace reference({0, 0, 240, 160}, Services);
        test::TFakeCanvas& referenceCanvas = *Canvases.Last;
        referenceCanvas.NoteWholeFrame = true;
        tracked.Glow = reference.Glow = glow;
        for (int frame = 0; frame < 40; ++frame) {
            tracked.Frame = reference.Frame = frame;
            tracked.Paint(nullptr);
            reference.Paint(nullptr);
            ASSERT_EQ(trackedCanvas.Pixels, referenceCanvas.Pixels) << "glow " << glow << " frame " << frame;
        }
    }
}

TEST_F(Renderer, ConstructionFailureOfTheFrameBufferLeavesTheConstructor) {
    Canvases.Fail = 8;  // not enough memory
    try {
        TLoggingFace face({0, 0, 640, 480}, Services);
        FAIL() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Code(), 8);
    }
    EXPECT_EQ(Canvases.Counts->LiveCanvases, 0);
}

TEST_F(Renderer, ClockRendererCaptionFont) {
    struct Case {
        std::int32_t FrameHeight, FontHeight;
    };
    const Case cases[] = {{1080, -33}, {112, -3}, {31, 0}, {32, -1}, {0, 0}};
    for (const Case& c : cases) {
        const TFontDesc d = TClockBitmapRenderer::CaptionFontDesc(c.FrameHeight);
        EXPECT_EQ(d.Height, c.FontHeight) << c.FrameHeight;
        EXPECT_EQ(d.FaceName, "Arial");
        EXPECT_EQ(d.CharSet, 1);
        EXPECT_EQ(d.Weight, 0);
    }
}

}  // namespace
}  // namespace lumenface
