#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "Clock.h"
#include "FX.h"
#include "FakeCanvas.h"
#include "Locale.h"
#include "Renderer.h"

namespace lumenface {

static void PrintTo(const TRect& r, std::ostream* os) {
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

std::vector<TRect> List(const TRegion& r) { return {r.Rects().begin(), r.Rects().end()}; }
std::vector<TRect> List(const std::optional<TRegion>& r) {
    return r ? List(*r) : std::vector<TRect>{};
}

struct TNoLocale : TLocale {
    std::string LongDate(const TSystemTime&) override { return "date"; }
    std::string ShortTime(const TSystemTime&) override { return "time"; }
    std::string LongTime(const TSystemTime&) override { return "time"; }
};

// A face whose drawing is whatever the test hands it for the frame.
class TScriptedFace : public TBitmapRenderer {
public:
    using TBitmapRenderer::TBitmapRenderer;
    std::function<void(TScriptedFace&)> Draw;
    void DrawFace() override {
        if (Draw) Draw(*this);
    }
};

class RegionHistory : public ::testing::Test {
protected:
    static constexpr std::int32_t W = 64, H = 48;
    test::TFakeCanvasFactory Canvases;
    TNoLocale Locale;
    TFixedClock Clock{TSystemTime{2026, 3, 6, 14, 10, 9, 30, 0}};
    TScriptedFace Face{{0, 0, W, H}, TRenderServices{Canvases, Locale, Clock}};

    std::uint32_t& Pixel(std::int32_t x, std::int32_t y) { return Face.FrameBits[y * W + x]; }
    std::vector<std::uint32_t> Frame() { return {Face.FrameBits, Face.FrameBits + W * H}; }
    void Noise(unsigned seed) {
        std::mt19937 rng(seed);
        for (std::int32_t i = 0; i < W * H; ++i) Face.FrameBits[i] = rng() & 0x00FFFFFF;
    }
};

TEST_F(RegionHistory, StartsWithTwentyEmptySlotsAndTheFullFrameRegions) {
    EXPECT_EQ(Face.HistoryPos, 0);
    for (const THistorySlot& slot : Face.History) EXPECT_FALSE(slot.Rows || slot.Columns);
    EXPECT_EQ(List(Face.FullRowsRegion), (std::vector<TRect>{{0, 0, W, H}}));
    EXPECT_EQ(List(Face.FullColumnsRegion), (std::vector<TRect>{{0, 0, H, W}}));
}

TEST_F(RegionHistory, RecordRectKeepsTheRectangleAsDrawnAndExchanged) {
    Face.Recording = true;
    Face.AdvanceHistory();
    Face.RecordRect(10, 20, 30, 60);
    ASSERT_EQ(Face.HistoryPos, 1);
    EXPECT_EQ(List(Face.History[1].Rows), (std::vector<TRect>{{10, 20, 30, 60}}));
    EXPECT_EQ(List(Face.History[1].Columns), (std::vector<TRect>{{20, 10, 60, 30}}));
    // A second rectangle is united into the same slot.
    Face.RecordRect(30, 20, 40, 60);
    EXPECT_EQ(List(Face.History[1].Rows), (std::vector<TRect>{{10, 20, 40, 60}}));
    EXPECT_EQ(List(Face.History[1].Columns), (std::vector<TRect>{{20, 10, 60, 40}}));
}

TEST_F(RegionHistory, RecordPolygonExchangesTheCallersPointsOnlyWhileRecording) {
    struct Case {
        bool Recording;
        std::vector<TPoint> After;
    };
    const std::vector<TPoint> before = {{0, 0}, {10, 0}, {10, 5}};
    const Case cases[] = {
        {true, {{0, 0}, {0, 10}, {5, 10}}},
        {false, {{0, 0}, {10, 0}, {10, 5}}},
    };
    for (const Case& c : cases) {
        Face.History = {};
        Face.Recording = c.Recording;
        std::vector<TPoint> points = before;
        Face.RecordPolygon(points.data(), 3);
        EXPECT_EQ(points, c.After) << "recording " << c.Recording;
        const THistorySlot& slot = Face.History[Face.HistoryPos];
        if (!c.Recording) {
            EXPECT_FALSE(slot.Rows || slot.Columns);
            continue;
        }
        // Rows: the triangle as given; columns: the same pixels transposed.
        EXPECT_EQ(List(slot.Rows), List(TRegion::FromPolygon(before.data(), 3)));
        EXPECT_EQ(List(slot.Columns), List(TRegion::FromPolygon(c.After.data(), 3)));
        EXPECT_FALSE(slot.Rows->IsEmpty());
        for (const TRect& r : slot.Rows->Rects())  // inside the triangle's box
            EXPECT_TRUE(r.Left >= 0 && r.Right <= 10 && r.Top >= 0 && r.Bottom <= 5);
    }
}

// A dial's worth of shapes (overlapping boxes round a circle, rotated
// boxes across them, a box in the middle) recorded into one slot equals the
// union taken one shape at a time with a read after each, in both forms,
// whether or not the slot is read part-way through.
TEST_F(RegionHistory, ManyShapesRecordedEqualTheirUnionOneByOne) {
    for (int readEvery : {0, 1, 7}) {
        Face.Recording = true;
        Face.AdvanceHistory();
        TRegion rows, columns;
        int recorded = 0;
        const auto step = [&] {
            (void)rows.Rects();
            (void)columns.Rects();
            if (readEvery != 0 && ++recorded % readEvery == 0) {
                ASSERT_EQ(List(Face.History[Face.HistoryPos].Rows), List(rows));
                ASSERT_EQ(List(Face.History[Face.HistoryPos].Columns), List(columns));
            }
        };
        const auto rect = [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
            Face.RecordRect(l, t, r, b);
            rows.Union(TRegion::FromRect(l, t, r, b));
            columns.Union(TRegion::FromRect(t, l, b, r));
            step();
        };
        for (int i = 0; i < 60; ++i) {
            const double a = i * 6.283185307179586 / 60;
            const auto x = static_cast<std::int32_t>(std::lround(32 + 20 * std::sin(a)));
            const auto y = static_cast<std::int32_t>(std::lround(24 - 20 * std::cos(a)));
            const std::int32_t r = i % 5 == 0 ? 4 : 2;
            rect(x - r, y - r, x + r, y + r);
        }
        const std::vector<std::vector<TPoint>> hands = {
            {{30, 26}, {50, 10}, {53, 14}, {33, 30}},
            {{31, 20}, {33, 2}, {37, 3}, {35, 21}},
            {{29, 22}, {10, 40}, {14, 43}, {33, 25}},
        };
        for (const std::vector<TPoint>& hand : hands) {
            std::vector<TPoint> p = hand;
            Face.RecordPolygon(p.data(), 4);
            rows.Union(TRegion::FromPolygon(hand.data(), 4));
            columns.Union(TRegion::FromPolygon(p.data(), 4));  // p now holds the exchanged points
            step();
        }
        rect(30, 22, 34, 26);
        const THistorySlot& slot = Face.History[Face.HistoryPos];
        EXPECT_EQ(List(slot.Rows), List(rows)) << "read every " << readEvery;
        EXPECT_EQ(List(slot.Columns), List(columns)) << "read every " << readEvery;
        EXPECT_GT(slot.Rows->Rects().size(), 20u);  // the shapes make a many-banded region
    }
}

// Whether one shape recorded for the frame holds a box, against each of the
// box's pixel centres on its own: frames of 1 to 60 rectangles and
// parallelograms at every slant, boxes from well inside a shape to past its
// edges, asked in any order.
TEST_F(RegionHistory, AShapeRecordedForTheFrameHoldsABoxExactlyWhenItHoldsEveryPixelCentre) {
    std::mt19937 rng(23);
    const auto between = [&](std::int32_t lo, std::int32_t hi) {
        return lo + static_cast<std::int32_t>(rng() % static_cast<unsigned>(hi - lo + 1));
    };
    const auto turn = [](const TPoint& a, const TPoint& b, std::int64_t cx, std::int64_t cy) {
        const std::int64_t cross = (2 * std::int64_t{b.X} - 2 * a.X) * (cy - 2 * a.Y) -
                                   (2 * std::int64_t{b.Y} - 2 * a.Y) * (cx - 2 * a.X);
        return (cross > 0) - (cross < 0);
    };
    struct TShape {
        std::array<TPoint, 4> Quad;  // a rectangle when IsRect
        bool IsRect;
        TPoint Centre;
        bool Holds(std::int32_t x, std::int32_t y, decltype(turn)& turnOf) const {
            if (IsRect) return x >= Quad[0].X && x < Quad[2].X && y >= Quad[0].Y && y < Quad[2].Y;
            const int sign = turnOf(Quad[0], Quad[1], 2 * std::int64_t{Quad[2].X}, 2 * std::int64_t{Quad[2].Y});
            for (std::size_t i = 0; i < 4; ++i)
                if (turnOf(Quad[i], Quad[(i + 1) % 4], 2 * std::int64_t{x} + 1, 2 * std::int64_t{y} + 1) != sign)
                    return false;
            return true;
        }
    };
    Face.Recording = true;
    int held = 0, notHeld = 0;
    std::vector<TShape> shapes;
    for (int frame = 0; frame < 150; ++frame) {
        Face.AdvanceHistory();
        shapes.clear();
        for (int n = between(1, 60), k = 0; k < n; ++k) {
            const TPoint p{between(8, W - 8), between(8, H - 8)};
            const TPoint u{between(-24, 24), between(-24, 24)}, v{between(-24, 24), between(-24, 24)};
            if (rng() % 2 == 0) {
                const TRect r{std::min(p.X, p.X + u.X), std::min(p.Y, p.Y + u.Y), std::max(p.X, p.X + u.X) + 1,
                              std::max(p.Y, p.Y + u.Y) + 1};
                Face.RecordRect(r.Left, r.Top, r.Right, r.Bottom);
                shapes.push_back({{TPoint{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}},
                                  true, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}});
                continue;
            }
            if (std::int64_t{u.X} * v.Y == std::int64_t{u.Y} * v.X) continue;
            const std::array<TPoint, 4> quad{p, TPoint{p.X + u.X, p.Y + u.Y},
                                             TPoint{p.X + u.X + v.X, p.Y + u.Y + v.Y}, TPoint{p.X + v.X, p.Y + v.Y}};
            std::array<TPoint, 4> recorded = quad;  // RecordPolygon exchanges x and y of what it is given
            Face.RecordPolygon(recorded.data(), 4);
            shapes.push_back({quad, false, {p.X + (u.X + v.X) / 2, p.Y + (u.Y + v.Y) / 2}});
        }
        for (int probe = 0; probe < 40; ++probe) {
            const TPoint near = shapes[rng() % shapes.size()].Centre;
            const std::int32_t cx = near.X + between(-3, 3), cy = near.Y + between(-3, 3);
            const TRect around{cx - between(0, 8), cy - between(0, 8), cx + between(1, 8), cy + between(1, 8)};
            const TRect box = Intersection(around, {0, 0, W, H});
            if (box.Left >= box.Right || box.Top >= box.Bottom) continue;
            const bool inside = std::any_of(shapes.begin(), shapes.end(), [&](const TShape& shape) {
                for (std::int32_t y = box.Top; y < box.Bottom; ++y)
                    for (std::int32_t x = box.Left; x < box.Right; ++x)
                        if (!shape.Holds(x, y, turn)) return false;
                return true;
            });
            (inside ? held : notHeld) += 1;
            ASSERT_EQ(Face.InsideOneRecordedShape(box), inside)
                << "frame " << frame << " box " << testing::PrintToString(box);
        }
    }
    EXPECT_GT(held, 1000);
    EXPECT_GT(notHeld, 1000);
}

TEST_F(RegionHistory, NothingMovesOrIsRecordedWhileRecordingIsOff) {
    Face.Recording = true;
    Face.AdvanceHistory();
    Face.RecordRect(1, 1, 2, 2);
    Face.Recording = false;
    Face.AdvanceHistory();
    Face.RecordRect(5, 5, 9, 9);
    TPoint tri[] = {{0, 0}, {20, 0}, {20, 20}};
    Face.RecordPolygon(tri, 3);
    EXPECT_EQ(Face.HistoryPos, 1);
    EXPECT_EQ(List(Face.History[1].Rows), (std::vector<TRect>{{1, 1, 2, 2}}));
    for (std::int32_t i = 0; i < HistorySize; ++i)
        if (i != 1) {
            EXPECT_FALSE(Face.History[i].Rows || Face.History[i].Columns) << i;
        }
}

TEST_F(RegionHistory, TheTwentyFirstFrameEmptiesAndReusesTheFirstFramesSlot) {
    Face.Recording = true;
    for (std::int32_t frame = 1; frame <= 21; ++frame) {
        Face.AdvanceHistory();
        Face.RecordRect(frame, 0, frame + 1, 1);
        if (frame == 20) {
            EXPECT_EQ(Face.HistoryPos, 0);  // slot 0 is first used by the twentieth
            EXPECT_EQ(List(Face.History[1].Rows), (std::vector<TRect>{{1, 0, 2, 1}}));
        }
    }
    EXPECT_EQ(Face.HistoryPos, 1);
    EXPECT_EQ(List(Face.History[1].Rows), (std::vector<TRect>{{21, 0, 22, 1}}));
    EXPECT_EQ(List(Face.History[1].Columns), (std::vector<TRect>{{0, 21, 1, 22}}));
    EXPECT_EQ(List(Face.History[2].Rows), (std::vector<TRect>{{2, 0, 3, 1}}));
}

// Frame 0 draws a box once; later frames draw nothing. Before each frame the
// test puts a known grey inside and outside the box: the afterglow dims the
// inside in frames 1 to 20 exactly, and never touches the outside.
TEST_F(RegionHistory, AShapeDrawnOnceIsDimmedInExactlyTheNextTwentyFrames) {
    Face.Afterglow = 100;
    std::int32_t frame = 0;
    Face.Draw = [&](TScriptedFace& f) {
        f.AdvanceHistory();
        if (frame == 0) f.RecordRect(10, 10, 20, 20);
    };
    constexpr std::uint32_t Grey150 = 0x00969696, Grey100 = 0x00646464;
    for (frame = 0; frame <= 22; ++frame) {
        Pixel(15, 15) = Grey150;
        Pixel(19, 19) = Grey150;
        Pixel(20, 15) = Grey150;  // just right of the box
        Pixel(15, 9) = Grey150;   // just above it
        Face.Paint(nullptr);
        const std::uint32_t inside = frame >= 1 && frame <= 20 ? Grey100 : Grey150;
        EXPECT_EQ(Pixel(15, 15), inside) << "frame " << frame;
        EXPECT_EQ(Pixel(19, 19), inside) << "frame " << frame;
        EXPECT_EQ(Pixel(20, 15), Grey150) << "frame " << frame;
        EXPECT_EQ(Pixel(15, 9), Grey150) << "frame " << frame;
    }
}

TEST_F(RegionHistory, AShapePartlyOutsideIsKeptWholeAndClippedByThePasses) {
    Face.Recording = true;
    Face.AdvanceHistory();
    Face.RecordRect(-10, 40, 20, 60);
    EXPECT_EQ(List(Face.History[1].Rows), (std::vector<TRect>{{-10, 40, 20, 60}}));
    EXPECT_EQ(List(Face.History[1].Columns), (std::vector<TRect>{{40, -10, 60, 20}}));

    // Afterglow: exactly the part inside the frame is dimmed.
    Noise(1);
    std::vector<std::uint32_t> expected = Frame();
    const TRect inside{0, 40, 20, 48};
    ScaleRects({expected.data(), W, H, W}, &inside, 1, 50, 150);
    Face.Afterglow = 50;
    Face.AfterglowPass(Face.Surface());
    EXPECT_EQ(Frame(), expected);

    // Glow: the clipped rows and the clipped columns.
    Noise(2);
    const std::vector<std::uint32_t> noisy = Frame();
    expected = noisy;
    const TRect column{40, 0, 48, 20};
    BlurSpans({expected.data(), W, H, W}, &inside, 1, 3, &column, 1, 3);
    ASSERT_NE(expected, noisy) << "the blur changes nothing here";
    Face.GlowPass(Face.Surface(), 3);
    EXPECT_EQ(Frame(), expected);
}

TEST_F(RegionHistory, NothingRecordedChangesNoPixel) {
    Noise(3);
    const std::vector<std::uint32_t> before = Frame();
    Face.Afterglow = 40;
    Face.AfterglowPass(Face.Surface());
    Face.GlowPass(Face.Surface(), 4);
    EXPECT_EQ(Frame(), before);
    // Slots that hold only empty regions change nothing either.
    Face.Recording = true;
    Face.AdvanceHistory();
    Face.RecordRect(5, 5, 5, 9);
    Face.RecordRect(-20, -20, -1, -1);  // wholly outside the frame
    Face.AfterglowPass(Face.Surface());
    Face.GlowPass(Face.Surface(), 4);
    EXPECT_EQ(Frame(), before);
}

// The passes cover every slot: shapes from frames far apart are all dimmed.
TEST_F(RegionHistory, ThePassesUniteAllTwentySlots) {
    Face.Recording = true;
    for (std::int32_t frame = 0; frame < HistorySize; ++frame) {
        Face.AdvanceHistory();
        Face.RecordRect(frame * 3, 0, frame * 3 + 2, 2);
    }
    Noise(4);
    std::vector<std::uint32_t> expected = Frame();
    for (std::int32_t frame = 0; frame < HistorySize; ++frame) {
        const TRect r{frame * 3, 0, frame * 3 + 2, 2};
        ScaleRects({expected.data(), W, H, W}, &r, 1, 30, 150);
    }
    Face.Afterglow = 30;
    Face.AfterglowPass(Face.Surface());
    EXPECT_EQ(Frame(), expected);
}

// The union of the slots within the frame, a byte per pixel.
std::vector<char> UnionBitmap(const std::array<THistorySlot, HistorySize>& history, std::int32_t w,
                              std::int32_t h) {
    std::vector<char> bits(std::size_t(w * h), 0);
    for (const THistorySlot& slot : history)
        if (slot.Rows)
            for (const TRect& r : slot.Rows->Rects())
                for (std::int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, h); ++y)
                    for (std::int32_t x = std::max(r.Left, 0); x < std::min(r.Right, w); ++x) bits[y * w + x] = 1;
    return bits;
}

// Given where the frame may be lit, the fade takes the union within it
// only: on a frame black outside the lit boxes, the same pixels as the
// whole union, and it returns exactly the rectangles it dimmed.
TEST_F(RegionHistory, TheFadeWithinTheLitAreaEqualsTheWholeUnionAndNamesWhatItDimmed) {
    Face.Recording = true;
    Face.AdvanceHistory();
    Face.RecordRect(4, 4, 40, 30);
    Face.AdvanceHistory();
    Face.RecordRect(30, 20, 60, 44);
    const std::vector<TRect> lit = {{0, 0, 16, 16}, {32, 16, 64, 32}, {16, 32, 48, 48}};  // banded
    Noise(5);
    std::vector<char> inLit(W * H, 0);
    for (const TRect& r : lit)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y)
            for (std::int32_t x = r.Left; x < r.Right; ++x) inLit[y * W + x] = 1;
    for (std::int32_t i = 0; i < W * H; ++i)
        if (!inLit[i]) Face.FrameBits[i] = 0;
    const std::vector<std::uint32_t> before = Frame();
    Face.Afterglow = 70;
    Face.AfterglowPass(Face.Surface());
    const std::vector<std::uint32_t> whole = Frame();
    ASSERT_NE(whole, before) << "the fade changes nothing here";
    std::copy(before.begin(), before.end(), Face.FrameBits);
    const std::span<const TRect> dimmed = Face.AfterglowPass(Face.Surface(), std::span<const TRect>(lit));
    EXPECT_EQ(Frame(), whole);
    // The union within the lit boxes, and nothing else.
    const std::vector<char> inUnion = UnionBitmap(Face.History, W, H);
    std::vector<char> inDimmed(W * H, 0);
    for (const TRect& r : dimmed)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y)
            for (std::int32_t x = r.Left; x < r.Right; ++x) inDimmed[y * W + x] = 1;
    for (std::int32_t i = 0; i < W * H; ++i)
        ASSERT_EQ(inDimmed[i] != 0, inLit[i] && inUnion[i]) << "pixel " << i % W << ", " << i / W;
}

// Above the dialog's range the fade would carry into the next channel (past
// 150) or leave remains the history no longer fades: it is held at 100.
TEST_F(RegionHistory, AfterglowAboveTheDialogsRangeFadesAsHundred) {
    Face.Recording = true;
    Face.AdvanceHistory();
    Face.RecordRect(0, 0, W, H);
    for (std::int32_t afterglow : {101, 150, 200, 100000}) {
        Face.FrameBits[0] = 0x00FFFFFF;
        Face.Afterglow = afterglow;
        Face.AfterglowPass(Face.Surface());
        EXPECT_EQ(Face.FrameBits[0], 0x00AAAAAAu) << afterglow;
    }
}

// Shapes that stay, shapes that move a little each frame, and shapes now
// and then: every pixel where the union changed from the frame before lies
// in the changes named, once twenty frames have been followed.
TEST_F(RegionHistory, FollowingItsChangesNamesEveryPixelWhereTheUnionChanged) {
    std::mt19937 rng(7);
    THistoryChanges followed(W, H);
    std::vector<TRect> changes;
    std::vector<char> before = UnionBitmap(Face.History, W, H);
    Face.Recording = true;
    for (int frame = 0; frame < 200; ++frame) {
        if (frame == 120) followed.Forget();
        Face.AdvanceHistory();
        Face.RecordRect(2, 2, 10, 9);  // stays
        const std::int32_t m = frame % 30;
        Face.RecordRect(m, 20, m + 6, 26);  // moves along
        TPoint hand[4] = {{32, 24}, {32 + (frame % 17), 4}, {34 + (frame % 17), 5}, {34, 25}};
        Face.RecordPolygon(hand, 4);
        if (rng() % 9 == 0) Face.RecordRect(int(rng() % 70) - 3, int(rng() % 50) - 3, int(rng() % 70), int(rng() % 50));
        const bool known = followed.Follow(Face, changes);
        const bool followed = frame >= HistorySize && (frame < 120 || frame >= 120 + HistorySize);
        EXPECT_EQ(known, followed) << "frame " << frame;
        const std::vector<char> now = UnionBitmap(Face.History, W, H);
        if (known) {
            for (std::int32_t y = 0; y < H; ++y)
                for (std::int32_t x = 0; x < W; ++x) {
                    if (before[y * W + x] == now[y * W + x]) continue;
                    const bool named = std::any_of(changes.begin(), changes.end(), [&](const TRect& r) {
                        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                    });
                    ASSERT_TRUE(named) << "frame " << frame << ": pixel " << x << ", " << y;
                }
            for (const TRect& r : changes) ASSERT_TRUE(Contains(TRect{0, 0, W, H}, r)) << "frame " << frame;
        }
        before = now;
    }
}

}  // namespace
}  // namespace lumenface
