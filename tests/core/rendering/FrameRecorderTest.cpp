// The frame recorder on the core's fake canvas: where two frames' calls
// differ and whether that stretch can be drawn again alone, when a frame
// can be played back at all, and that playing it back draws what the face
// drew.
#include "FrameRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FakeCanvas.h"

namespace lumenface {
namespace {

using test::TFakeCanvas;
using TScript = std::function<void(TCanvas&)>;

// A face's frame: a brush and pen of its own, the caption, a dial, a hand.
// The parts a case changes are its arguments.
TScript Frame(std::string caption, TRect dial, COLORREF ink = RGB(0, 255, 0), bool extraDot = false) {
    return [=](TCanvas& dc) {
        dc.SaveState();
        dc.SetTextColor(ink);
        dc.SetBkMode(TBkMode::Opaque);
        dc.TextOut(2, 2, caption);
        const TCanvasObject brush = dc.CreateSolidBrush(RGB(0, 255, 0));
        const TCanvasObject old = dc.SelectObject(brush);
        dc.Ellipse(dial);
        if (extraDot) dc.Ellipse({5, 50, 9, 54});
        dc.SelectObject(old);
        dc.DeleteObject(brush);
        dc.SetTextColor(RGB(255, 255, 0));
        dc.TextOut(2, 40, "12:00");
        dc.RestoreState();
        dc.Flush();
    };
}

struct TCompareCase {
    const char* Name;
    TScript Old, New;
    bool Comparable;
    std::size_t First, OldEnd, NewEnd;
};

// The frame's calls, in order: SaveState 0, TextColor 1, BkMode 2, Text 3,
// CreateBrush 4, Select 5, Ellipse 6, (a dot), Select, Delete, TextColor,
// Text, RestoreState, Flush: 13 calls, 14 with the dot.
const TCompareCase CompareCases[] = {
    {"the same frame again", Frame("a", {10, 10, 30, 30}), Frame("a", {10, 10, 30, 30}), true, 13, 13, 13},
    {"another caption", Frame("a", {10, 10, 30, 30}), Frame("b", {10, 10, 30, 30}), true, 3, 4, 4},
    {"a caption of other length", Frame("a", {10, 10, 30, 30}), Frame("abc", {10, 10, 30, 30}), true, 3, 4, 4},
    {"the dial moved", Frame("a", {10, 10, 30, 30}), Frame("a", {11, 10, 31, 30}), true, 6, 7, 7},
    {"a dot more", Frame("a", {10, 10, 30, 30}), Frame("a", {10, 10, 30, 30}, RGB(0, 255, 0), true), true,
     7, 7, 8},
    {"a dot fewer", Frame("a", {10, 10, 30, 30}, RGB(0, 255, 0), true), Frame("a", {10, 10, 30, 30}), true,
     7, 8, 7},
    // A state call differs: every call after it draws with other state.
    {"another ink", Frame("a", {10, 10, 30, 30}), Frame("a", {10, 10, 30, 30}, RGB(255, 0, 0)), false, 1, 2, 2},
    {"another ink and caption", Frame("a", {10, 10, 30, 30}), Frame("b", {10, 10, 30, 30}, RGB(255, 0, 0)),
     false, 1, 4, 4},
    // Nothing taken down before: nothing to compare with.
    {"the first frame", [](TCanvas&) {}, Frame("a", {10, 10, 30, 30}), false, 0, 0, 13},
};

std::ostream& operator<<(std::ostream& out, const TCompareCase& c) { return out << c.Name; }

class FrameRecorderCompare : public ::testing::TestWithParam<TCompareCase> {};

TEST_P(FrameRecorderCompare, FindsTheStretchThatDiffersAndWhetherItStandsAlone) {
    const TCompareCase& c = GetParam();
    TFakeCanvas canvas(64, 64);
    canvas.Predicts = true;
    TFrameRecorder recorder(canvas);
    recorder.Begin();
    c.Old(recorder);
    recorder.Begin();
    c.New(recorder);
    const TFrameRecorder::TChange change = recorder.Compare();
    EXPECT_EQ(change.Comparable, c.Comparable);
    if (change.Comparable) {
        EXPECT_EQ(change.First, c.First);
        EXPECT_EQ(change.OldEnd, c.OldEnd);
        EXPECT_EQ(change.NewEnd, c.NewEnd);
    }
    EXPECT_TRUE(recorder.Replayable());
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameRecorderCompare, ::testing::ValuesIn(CompareCases),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

// Polygons: the same points compare equal, any other point not; points past
// the movable limit are not movable.
TEST(FrameRecorder, ComparesPolygonsByTheirPointsAndTellsWhichCanMove) {
    TFakeCanvas canvas(64, 64);
    TFrameRecorder recorder(canvas);
    const TPoint near[3] = {{0, 0}, {800, 0}, {0, 800}};
    const TPoint moved[3] = {{0, 0}, {801, 0}, {0, 800}};
    const TPoint far[3] = {{0, 0}, {TFrameRecorder::MovableLimit + 1, 0}, {0, 800}};
    struct TCase {
        const TPoint* Old;
        const TPoint* New;
        bool Same, Movable;
    } cases[] = {{near, near, true, true}, {near, moved, false, true}, {far, far, true, false}};
    for (const TCase& c : cases) {
        recorder.Begin();
        recorder.AddPolygon(c.Old, 3, RGB(0, 255, 0), 16);
        recorder.Begin();
        recorder.AddPolygon(c.New, 3, RGB(0, 255, 0), 16);
        const TFrameRecorder::TChange change = recorder.Compare();
        EXPECT_TRUE(change.Comparable);
        EXPECT_EQ(change.First, c.Same ? 1u : 0u);
        EXPECT_EQ(TFrameRecorder::Movable(recorder.Current().Calls[0]), c.Movable);
        EXPECT_TRUE(recorder.Replayable()) << "a polygon needs no canvas to tell where it draws";
    }
    // Another colour or factor is another call.
    recorder.Begin();
    recorder.AddPolygon(near, 3, RGB(0, 255, 1), 16);
    EXPECT_EQ(recorder.Compare().First, 0u);
    recorder.Begin();
    recorder.AddPolygon(near, 3, RGB(0, 255, 1), 8);
    EXPECT_EQ(recorder.Compare().First, 0u);
}

// A frame that makes a font, or draws through a canvas that cannot tell
// where text and ellipses go, is not played back.
TEST(FrameRecorder, IsNotReplayableWhenAFontIsMadeOrTheCanvasCannotTell) {
    struct TCase {
        const char* Name;
        bool Predicts;
        TScript Draw;
        bool Replayable;
    } cases[] = {
        {"text and ellipse, told", true, Frame("a", {1, 1, 9, 9}), true},
        {"text, not told", false, [](TCanvas& dc) { dc.TextOut(0, 0, "x"); }, false},
        {"ellipse, not told", false, [](TCanvas& dc) { dc.Ellipse({0, 0, 4, 4}); }, false},
        {"state and black only, not told", false,
         [](TCanvas& dc) {
             dc.SetTextColor(1);
             dc.FillBlack({0, 0, 4, 4});
         },
         true},
        {"a font made", true, [](TCanvas& dc) { dc.DeleteObject(dc.CreateFont(TFontDesc{})); }, false},
    };
    for (const TCase& c : cases) {
        TFakeCanvas canvas(64, 64);
        canvas.Predicts = c.Predicts;
        TFrameRecorder recorder(canvas);
        recorder.Begin();
        c.Draw(recorder);
        EXPECT_EQ(recorder.Replayable(), c.Replayable) << c.Name;
        recorder.Begin();  // a new frame starts replayable again
        EXPECT_TRUE(recorder.Replayable()) << c.Name;
    }
}

// Played back whole, a frame leaves the pixels the face drawing straight
// onto a canvas leaves, its own objects made and deleted again; played back
// with some drawing calls left out, every state call still reaches the
// canvas and only the chosen drawing calls do.
TEST(FrameRecorder, PlaysBackWhatTheFaceDrewAndOnlyTheChosenDrawingCalls) {
    const TScript draw = Frame("caption", {10, 20, 40, 50}, RGB(0, 200, 0), true);
    TFakeCanvas direct(64, 64);
    draw(direct);

    auto counts = std::make_shared<test::TFakeCanvasCounts>();
    TFakeCanvas canvas(64, 64, counts);
    canvas.Predicts = true;
    TFrameRecorder recorder(canvas);
    recorder.Begin();
    draw(recorder);
    EXPECT_EQ(canvas.Pixels, std::vector<std::uint32_t>(64 * 64, 0)) << "taking down draws nothing";
    recorder.Replay([](std::size_t) { return true; }, [](auto&&...) {});
    EXPECT_EQ(canvas.Pixels, direct.Pixels);
    EXPECT_EQ(counts->Live(), 0);
    EXPECT_EQ(counts->BadDeletes, 0);

    TFakeCanvas partial(64, 64);
    partial.Predicts = true;
    TFrameRecorder only(partial);
    only.Begin();
    draw(only);
    partial.Log.clear();
    const std::size_t dial = 6;  // the Ellipse of the dial
    only.Replay([&](std::size_t i) { return i == dial; }, [](auto&&...) {});
    std::vector<std::string> drawn;
    for (const std::string& entry : partial.Log)
        if (entry.rfind("Ellipse", 0) == 0 || entry.rfind("TextOut", 0) == 0) drawn.push_back(entry);
    EXPECT_EQ(drawn, std::vector<std::string>{"Ellipse 10 20 40 50"});
    EXPECT_EQ(std::count(partial.Log.begin(), partial.Log.end(), "SaveState"), 1);
    EXPECT_EQ(std::count(partial.Log.begin(), partial.Log.end(), "RestoreState"), 1);
}

// Each drawing call keeps the box the canvas says it draws in.
TEST(FrameRecorder, KeepsTheBoxEachDrawingCallDrawsIn) {
    TFakeCanvas canvas(64, 64);
    canvas.Predicts = true;
    TFrameRecorder recorder(canvas);
    recorder.Begin();
    recorder.TextOut(3, 4, "abc");
    recorder.Ellipse({30, 10, 20, 40});  // inverted: the canvas puts it right
    recorder.FillBlack({1, 2, 3, 4});
    recorder.SetTextColor(5);
    const TFrameRecorder::TFrame& frame = recorder.Current();
    ASSERT_EQ(frame.Calls.size(), 4u);
    const std::vector<TRect> expected[] = {{TRect{3, 4, 3 + 3 * canvas.CellWidth, 4 + canvas.CellHeight}},
                                           {TRect{20, 10, 30, 40}},
                                           {TRect{1, 2, 3, 4}},
                                           {}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto boxes = frame.BoxesOf(frame.Calls[i]);
        EXPECT_EQ(std::vector<TRect>(boxes.begin(), boxes.end()), expected[i]) << "call " << i;
    }
}

}  // namespace
}  // namespace lumenface
