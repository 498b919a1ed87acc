// DifferenceRects against the bitmap model: random regions, and the pixels
// in exactly one of two.
#include <gtest/gtest.h>

#include "RegionDifference.h"
#include "RegionModel.h"

namespace lumenface::test {
namespace {

// Builds the same random shapes twice, as a region and as pixels in the model. The model is only
// added to, so it must come in blank to match the region returned. With n at 0 both stay empty.
TRegion RandomRegion(TShapes& shapes, TBitmap& model) {
    TRegion region;
    const int n = static_cast<int>(shapes.Rng() % 6);
    for (int i = 0; i < n; ++i) {
        if (shapes.Rng() % 2 == 0) {
            const TRect r = shapes.Rect();
            region.Union(TRegion::FromRect(r.Left, r.Top, r.Right, r.Bottom));
            model |= ModelRect(r);
        } else {
            const std::vector<TPoint> p = shapes.Polygon();
            region.Union(TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size())));
            model |= ModelPolygon(p);
        }
    }
    return region;
}

TEST(RegionDifference, HoldsExactlyThePixelsInOneOfTheTwo) {
    TShapes shapes(20261225);
    // Kept across rounds, so a rectangle left over from an earlier round would show up as a wrong
    // or doubled pixel.
    std::vector<TRect> out;
    for (int round = 0; round < 3000; ++round) {
        TBitmap ma, mb;
        const TRegion a = RandomRegion(shapes, ma);
        // Often the other region is the first with more, as frames are.
        const bool grows = shapes.Rng() % 2 == 0;
        // When b starts as a copy of a, the union below can only add, so the difference is just
        // the added pixels that a lacks.
        TRegion b = grows ? a : TRegion();
        if (grows) mb = ma;
        TBitmap extra;
        b.Union(RandomRegion(shapes, extra));
        mb |= extra;
        DifferenceRects(a, b, out);
        ASSERT_EQ(model::BandingFault(out), "") << "round " << round;
        TBitmap painted;
        for (const TRect& r : out) {
            // An empty or inverted rectangle paints nothing, so the bitmap comparison alone would
            // miss it.
            ASSERT_LT(r.Left, r.Right) << "round " << round;
            ASSERT_LT(r.Top, r.Bottom) << "round " << round;
            for (std::int32_t y = r.Top; y < r.Bottom; ++y)
                for (std::int32_t x = r.Left; x < r.Right; ++x) {
                    ASSERT_EQ(painted.At(x, y), 0) << "round " << round << ": painted twice at " << x << ", " << y;
                    painted.At(x, y) = 1;
                }
        }
        TBitmap expected;
        // If a row of a spans 0 to 4 and the same row of b spans 0 to 6, only pixels 4 and 5 are
        // set.
        for (std::int32_t y = Lo; y < Hi; ++y)
            for (std::int32_t x = Lo; x < Hi; ++x) expected.At(x, y) = ma.At(x, y) != mb.At(x, y);
        ASSERT_EQ(painted, expected) << "round " << round << "\n" << Show(painted) << "\n" << Show(expected);
    }
}

}  // namespace
}  // namespace lumenface::test
