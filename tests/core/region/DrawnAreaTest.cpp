#include "DrawnArea.h"

#include "fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <random>
#include <vector>

namespace lumenface {
namespace {

std::vector<TRect> Sorted(const TDrawnArea& area) {
    std::vector<TRect> boxes(area.Boxes().begin(), area.Boxes().end());
    std::sort(boxes.begin(), boxes.end(), [](const TRect& a, const TRect& b) {
        return a.Left != b.Left ? a.Left < b.Left : a.Top < b.Top;
    });
    return boxes;
}

// Boxes merge only when their bounding box is no larger than the two apart.
TEST(DrawnArea, BoxesMergeWhenTheirBoundingBoxCostsNoMore) {
    TDrawnArea area;
    area.Add({0, 0, 10, 10});
    area.Add({5, 5, 5, 20});    // empty: nothing
    area.Add({12, 30, 8, 40});  // inverted: nothing
    area.Add({0, 0, 10, 10});   // a copy
    area.Add({2, 2, 8, 8});     // inside
    EXPECT_EQ(Sorted(area), (std::vector<TRect>{{0, 0, 10, 10}}));
    area.Add({10, 0, 20, 10});  // in line: 200 = 100 + 100
    EXPECT_EQ(Sorted(area), (std::vector<TRect>{{0, 0, 20, 10}}));
    area.Add({20, 10, 24, 14});  // corner to corner: 24 x 14 > 200 + 16
    area.Add({40, 0, 50, 10});   // apart
    EXPECT_EQ(Sorted(area), (std::vector<TRect>{{0, 0, 20, 10}, {20, 10, 24, 14}, {40, 0, 50, 10}}));
    // A box joining two in line pulls in both, one after the other; the
    // small box below still costs more merged than apart.
    area.Add({18, 0, 42, 10});
    EXPECT_EQ(Sorted(area), (std::vector<TRect>{{0, 0, 50, 10}, {20, 10, 24, 14}}));
}

TEST(DrawnArea, GrowingEnlargesEveryBoxAndMergesWhereItPays) {
    TDrawnArea area;
    area.Add({0, 0, 10, 10});
    area.Add({16, 0, 20, 10});
    area.Add({100, 100, 101, 101});
    area.Grow(0);
    EXPECT_EQ(area.Boxes().size(), 3u);
    area.Grow(3);  // the gap of 6 closes: 10 + 3 meets 16 - 3, rows alike
    EXPECT_EQ(Sorted(area), (std::vector<TRect>{{-3, -3, 23, 13}, {97, 97, 104, 104}}));
}

TEST(DrawnArea, GrowingStaysWithinThe32BitRange) {
    EXPECT_EQ(Grown({INT_MIN + 1, -5, INT_MAX - 1, 5}, 10), (TRect{INT_MIN, -15, INT_MAX, 15}));
    EXPECT_EQ(ClampedBox(-(1LL << 40), 0, 1LL << 40, 1), (TRect{INT_MIN, 0, INT_MAX, 1}));
    TDrawnArea area;
    area.Add({INT_MAX - 2, INT_MAX - 2, INT_MAX, INT_MAX});
    area.Grow(INT_MAX);
    EXPECT_EQ(Sorted(area), (std::vector<TRect>{{-2, -2, INT_MAX, INT_MAX}}));
}

TEST(DrawnArea, MoveIntoHandsOverAndForgets) {
    TDrawnArea from, into;
    from.Add({0, 0, 4, 4});
    into.Add({4, 0, 8, 4});
    from.MoveInto(into);
    EXPECT_TRUE(from.IsEmpty());
    EXPECT_EQ(Sorted(into), (std::vector<TRect>{{0, 0, 8, 4}}));
}

// Every pixel FillPolygon changes lies in the boxes AddPolygon notes: random
// polygons (thin slivers, long slanted bars, shapes partly off the surface)
// at several subpixel factors.
TEST(DrawnArea, PolygonBoxesHoldEveryPixelTheFillChanges) {
    constexpr int W = 96, H = 400;
    std::mt19937 rng(7);
    std::vector<std::uint32_t> pixels(W * H);
    for (int round = 0; round < 2000; ++round) {
        const std::int32_t factor = std::array<std::int32_t, 4>{1, 2, 6, 17}[(round / 4) % 4];
        const int count = 3 + static_cast<int>(rng() % 6);
        std::vector<TPoint> points(static_cast<std::size_t>(count));
        const int kind = round % 4;
        // Kinds: anywhere; small (vertices inside a band or two); bars a
        // subpixel across, steep or shallow.
        const int spanX = kind == 1 ? 30 : W + 40, spanY = kind == 1 ? 30 : H + 40;
        const int offX = kind == 1 ? static_cast<int>(rng() % W) : -20;
        const int offY = kind == 1 ? static_cast<int>(rng() % H) : -20;
        for (TPoint& p : points) {
            p.X = static_cast<std::int32_t>(rng() % (spanX * factor)) + offX * factor;
            p.Y = static_cast<std::int32_t>(rng() % (spanY * factor)) + offY * factor;
        }
        if (kind >= 2) {
            points.resize(4);
            const TPoint step = kind == 2 ? TPoint{1, 0} : TPoint{0, 1};
            points[1] = {points[0].X + step.X, points[0].Y + step.Y};
            points[2] = {points[3].X + step.X, points[3].Y + step.Y};
        }
        std::fill(pixels.begin(), pixels.end(), 0u);
        FillPolygon({pixels.data(), W, H, W}, points.data(), static_cast<std::int32_t>(points.size()),
                    RGB(255, 255, 255), factor);
        TDrawnArea area;
        area.AddPolygon(points.data(), static_cast<std::int32_t>(points.size()), factor);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (pixels[static_cast<std::size_t>(y * W + x)] == 0) continue;
                const bool held = std::any_of(area.Boxes().begin(), area.Boxes().end(), [&](const TRect& b) {
                    return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
                });
                ASSERT_TRUE(held) << "round " << round << " pixel " << x << "," << y;
            }
    }
}

// A slanted bar claims bands along itself, far less than its bounding box.
TEST(DrawnArea, SlantedPolygonClaimsBandsNotItsBoundingBox) {
    const TPoint bar[] = {{0, 0}, {6 * 8, 0}, {6 * 408, 6 * 400}, {6 * 400, 6 * 400}};
    TDrawnArea area;
    area.AddPolygon(bar, 4, 6);
    double claimed = 0;
    for (const TRect& b : area.Boxes()) claimed += double(b.Width()) * b.Height();
    EXPECT_LT(claimed, 0.15 * 408.0 * 400.0);
    EXPECT_GT(area.Boxes().size(), 20u);
}

}  // namespace
}  // namespace lumenface
