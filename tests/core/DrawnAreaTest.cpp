#include "DrawnArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

TEST(DrawnArea, WidenGrowsEveryBoxAndMergesWhereItPays) {
    TDrawnArea area;
    area.Add({0, 0, 10, 10});
    area.Add({16, 0, 20, 10});
    area.Add({100, 100, 101, 101});
    area.Widen(0);
    EXPECT_EQ(area.Boxes().size(), 3u);
    area.Widen(3);  // the gap of 6 closes: 10 + 3 meets 16 - 3, rows alike
    EXPECT_EQ(Sorted(area), (std::vector<TRect>{{-3, -3, 23, 13}, {97, 97, 104, 104}}));
}

TEST(DrawnArea, GrowingStaysWithinThe32BitRange) {
    EXPECT_EQ(Grown({INT_MIN + 1, -5, INT_MAX - 1, 5}, 10), (TRect{INT_MIN, -15, INT_MAX, 15}));
    EXPECT_EQ(ClampedBox(-(1LL << 40), 0, 1LL << 40, 1), (TRect{INT_MIN, 0, INT_MAX, 1}));
    TDrawnArea area;
    area.Add({INT_MAX - 2, INT_MAX - 2, INT_MAX, INT_MAX});
    area.Widen(INT_MAX);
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

}  // namespace
}  // namespace lumenface
