#include "Region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "RegionModel.h"

namespace lumenface {
namespace {

using namespace test;

TEST(RegionTest, EmptyAndRectangles) {
    EXPECT_TRUE(TRegion().IsEmpty());
    EXPECT_TRUE(TRegion().Rects().empty());
    EXPECT_TRUE(TRegion::FromRect(5, 5, 5, 9).IsEmpty());
    EXPECT_TRUE(TRegion::FromRect(9, 5, 5, 9).IsEmpty());
    EXPECT_TRUE(TRegion::FromRect(5, 9, 9, 5).IsEmpty());
    EXPECT_EQ(List(TRegion::FromRect(10, 20, 30, 60)), (std::vector<TRect>{{10, 20, 30, 60}}));
}

TEST(RegionTest, UnionMergesTouchingAndIdenticalBands) {
    // Side by side: one rectangle.
    TRegion r = TRegion::FromRect(0, 0, 5, 5);
    r.Union(TRegion::FromRect(5, 0, 9, 5));
    EXPECT_EQ(List(r), (std::vector<TRect>{{0, 0, 9, 5}}));
    // One above the other with the same span: one rectangle.
    r.Union(TRegion::FromRect(0, 5, 9, 8));
    EXPECT_EQ(List(r), (std::vector<TRect>{{0, 0, 9, 8}}));
    // An L shape: two bands.
    r.Union(TRegion::FromRect(0, 8, 3, 10));
    EXPECT_EQ(List(r), (std::vector<TRect>{{0, 0, 9, 8}, {0, 8, 3, 10}}));
    // A gap in a band stays two rectangles.
    TRegion g = TRegion::FromRect(0, 0, 3, 2);
    g.Union(TRegion::FromRect(4, 0, 6, 2));
    EXPECT_EQ(List(g), (std::vector<TRect>{{0, 0, 3, 2}, {4, 0, 6, 2}}));
    EXPECT_EQ(BandingFault(g), "");
}

TEST(RegionTest, IntersectWithItselfAndDisjoint) {
    TRegion r = TRegion::FromRect(0, 0, 4, 4);
    r.Union(TRegion::FromRect(6, 6, 9, 9));
    const std::vector<TRect> before = List(r);
    r.Intersect(r);
    EXPECT_EQ(List(r), before);
    r.Union(r);
    EXPECT_EQ(List(r), before);
    r.Intersect(TRegion::FromRect(4, 4, 6, 6));  // the gap between the two
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_TRUE(r.Rects().empty());
}

// Random sequences of rectangles and polygons, united and intersected, against
// the bitmap model; every intermediate read-back checked for canonical form.
TEST(RegionTest, RandomSequencesMatchTheBitmapModel) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        TShapes shapes(seed);
        TRegion region;
        TBitmap model;
        const int steps = 2 + static_cast<int>(shapes.Rng() % 14);
        for (int step = 0; step < steps; ++step) {
            TRegion shape;
            TBitmap shapeModel;
            std::string what;
            if (shapes.Rng() % 2 == 0) {
                const TRect r = shapes.Rect();
                shape = TRegion::FromRect(r.Left, r.Top, r.Right, r.Bottom);
                shapeModel = ModelRect(r);
                what = "rect";
            } else {
                const std::vector<TPoint> p = shapes.Polygon();
                shape = TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size()));
                shapeModel = ModelPolygon(p);
                what = "polygon of " + std::to_string(p.size());
            }
            ASSERT_EQ(Paint(shape), shapeModel) << "seed " << seed << " step " << step << " " << what
                                                << "\n" << Show(Paint(shape)) << "\n" << Show(shapeModel);
            ASSERT_EQ(BandingFault(shape), "") << "seed " << seed << " " << what;
            // Union more often than intersection, so regions grow complex.
            if (shapes.Rng() % 3 != 0) {
                region.Union(shape);
                model |= shapeModel;
            } else {
                region.Intersect(shape);
                model &= shapeModel;
            }
            ASSERT_EQ(Paint(region), model) << "seed " << seed << " step " << step << "\n"
                                            << Show(Paint(region)) << "\n" << Show(model);
            ASSERT_EQ(BandingFault(region), "") << "seed " << seed << " step " << step;
        }
    }
}

// Unions of two complex regions (not only region-with-shape).
TEST(RegionTest, RandomRegionPairsMatchTheBitmapModel) {
    for (unsigned seed = 1000; seed < 1300; ++seed) {
        TShapes shapes(seed);
        TRegion a, b;
        TBitmap ma, mb;
        for (int i = 0; i < 6; ++i) {
            const TRect r = shapes.Rect();
            TRegion& target = i % 2 ? a : b;
            TBitmap& tm = i % 2 ? ma : mb;
            target.Union(TRegion::FromRect(r.Left, r.Top, r.Right, r.Bottom));
            const TBitmap add = ModelRect(r);
            tm |= add;
        }
        TRegion u = a, n = a;
        u.Union(b);
        n.Intersect(b);
        TBitmap mu = ma, mn = ma;
        mu |= mb;
        mn &= mb;
        ASSERT_EQ(Paint(u), mu) << "seed " << seed;
        ASSERT_EQ(Paint(n), mn) << "seed " << seed;
        ASSERT_EQ(BandingFault(u), "");
        ASSERT_EQ(BandingFault(n), "");
    }
}

// Covers, Meets and Bounds against the model: regions of rectangles and
// polygons, boxes anywhere (empty ones are always covered and never met),
// read settled or not.
TEST(RegionTest, CoversMeetsAndBoundsMatchTheBitmapModel) {
    for (unsigned seed = 2000; seed < 2300; ++seed) {
        TShapes shapes(seed);
        TRegion region;
        TBitmap model;
        for (int i = 0; i < 5; ++i) {
            const TModelled shape = Modelled(shapes, i % 3 == 2);
            region.Union(shape.Region);
            model |= shape.Model;
        }
        ASSERT_EQ(region.Bounds(), model::ModelBounds(model)) << "seed " << seed;
        for (int probe = 0; probe < 40; ++probe) {
            const TRect q = shapes.Rect();
            ASSERT_EQ(region.Covers(q), model::ModelCovers(model, q))
                << "seed " << seed << " box " << model::ShowRect(q);
            bool meets = false;
            for (std::int32_t y = std::max(q.Top, Lo); y < std::min(q.Bottom, Hi); ++y)
                for (std::int32_t x = std::max(q.Left, Lo); x < std::min(q.Right, Hi); ++x) meets |= model.At(x, y) != 0;
            ASSERT_EQ(region.Meets(q), meets) << "seed " << seed << " box " << model::ShowRect(q);
        }
    }
}

TEST(RegionTest, JoinedRectsKeepThePixelsAndWholeRowRuns) {
    // Two boxes side by side, one lower: four banded rectangles, two joined.
    TRegion pair = TRegion::FromRect(0, 0, 10, 10);
    pair.Union(TRegion::FromRect(20, 5, 30, 15));
    ASSERT_EQ(pair.Rects().size(), 4u);
    EXPECT_EQ(pair.JoinedRects(), (std::vector<TRect>{{0, 0, 10, 10}, {20, 5, 30, 15}}));

    for (unsigned seed = 2400; seed < 2700; ++seed) {
        TShapes shapes(seed);
        TRegion region;
        for (int i = 0; i < 6; ++i) {
            if (i % 3 == 2) {
                const std::vector<TPoint> p = shapes.Polygon();
                region.Union(TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size())));
            } else {
                const TRect r = shapes.Rect();
                region.Union(TRegion::FromRect(r.Left, r.Top, r.Right, r.Bottom));
            }
        }
        const TBitmap model = Paint(region);
        const std::vector<TRect> joined = region.JoinedRects();
        ASSERT_LE(joined.size(), region.Rects().size()) << "seed " << seed;
        TBitmap painted;
        for (const TRect& r : joined) {
            ASSERT_TRUE(r.Left < r.Right && r.Top < r.Bottom && r.Left >= Lo && r.Right <= Hi &&
                        r.Top >= Lo && r.Bottom <= Hi)
                << "seed " << seed;
            for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
                // A row of a rectangle is a whole run: nothing of the region
                // touches it on the left or the right.
                ASSERT_FALSE(r.Left > Lo && model.Bits[(y - Lo) * Side + (r.Left - 1 - Lo)])
                    << "seed " << seed;
                ASSERT_FALSE(r.Right < Hi && model.Bits[(y - Lo) * Side + (r.Right - Lo)])
                    << "seed " << seed;
                for (std::int32_t x = r.Left; x < r.Right; ++x) {
                    ASSERT_EQ(painted.At(x, y), 0) << "overlap, seed " << seed;
                    painted.At(x, y) = 1;
                }
            }
        }
        ASSERT_EQ(painted, model) << "seed " << seed << "\n" << Show(painted) << "\n" << Show(model);
    }
}

// The kept union of many regions against uniting them one by one, while
// the inputs change as a history ring changes them (one slot emptied and
// refilled per step) and also arbitrarily: several at once, set to nothing,
// set to a copy of another, left alone.
// Rectangles (and now and then a polygon) united without a read in
// between wait and are merged at the next read; whatever reads first (the rectangles, a comparison, a union or
// intersection with another region, a copy changed on its own), the result
// is the bitmap model's, and the same as reading after every union.
TEST(RegionTest, RectanglesUnitedWithoutReadsMatchTheModel) {
    for (unsigned seed = 4000; seed < 4300; ++seed) {
        TShapes shapes(seed);
        TRegion batch, eager;
        TBitmap model;
        if (shapes.Rng() % 2) {  // sometimes a region of many bands to start from
            const std::vector<TPoint> p = shapes.Polygon();
            const TRegion poly = TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size()));
            batch = poly;
            eager = poly;
            model = ModelPolygon(p);
        }
        const int count = 1 + static_cast<int>(shapes.Rng() % 80);
        for (int k = 0; k < count; ++k) {
            // Now and then a polygon among the rectangles.
            const TModelled shape = Modelled(shapes, shapes.Rng() % 5 == 0);
            batch.Union(shape.Region);
            eager.Union(shape.Region);
            (void)eager.Rects();
            model |= shape.Model;
        }
        TRegion copy = batch;  // a copy of the waiting rectangles, read later
        switch (seed % 4) {
            case 0: break;
            case 1: ASSERT_TRUE(batch == eager) << "seed " << seed; break;
            case 2: {
                TRegion other = TRegion::FromRect(Lo, Lo, Lo + 1, Lo + 1);
                const std::vector<TPoint> p = shapes.Polygon();
                other.Union(TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size())));
                TRegion u = other;
                u.Union(batch);
                TBitmap mu = ModelPolygon(p);
                mu.At(Lo, Lo) = 1;
                mu |= model;
                ASSERT_EQ(Paint(u), mu) << "seed " << seed;
                break;
            }
            default: {
                TRegion n = batch;
                n.Intersect(TRegion::FromRect(0, 0, 17, 17));
                TBitmap mn = model, clip = ModelRect({0, 0, 17, 17});
                mn &= clip;
                ASSERT_EQ(Paint(n), mn) << "seed " << seed;
                break;
            }
        }
        ASSERT_EQ(Paint(batch), model) << "seed " << seed << "\n" << Show(Paint(batch)) << "\n" << Show(model);
        ASSERT_EQ(BandingFault(batch), "") << "seed " << seed;
        ASSERT_EQ(List(batch), List(eager)) << "seed " << seed;
        copy.Union(TRegion::FromRect(Hi - 1, Hi - 1, Hi, Hi));
        model.At(Hi - 1, Hi - 1) = 1;
        ASSERT_EQ(Paint(copy), model) << "seed " << seed;
        ASSERT_EQ(BandingFault(copy), "") << "seed " << seed;
    }
}

// Equality is by pixels, whatever the history of either side; a region
// moved from is empty, and both sides of a copy change independently.
TEST(RegionTest, EqualityCopiesAndMovesKeepThePixels) {
    TRegion a = TRegion::FromRect(0, 0, 4, 4);
    a.Union(TRegion::FromRect(6, 0, 9, 4));
    TRegion b = TRegion::FromRect(6, 0, 9, 4);
    b.Union(TRegion::FromRect(0, 0, 4, 4));
    EXPECT_TRUE(a == b);  // the same pixels, built in another order
    TRegion c = a;
    c.Union(TRegion::FromRect(4, 0, 6, 4));  // fills the gap: one rectangle
    EXPECT_EQ(List(c), (std::vector<TRect>{{0, 0, 9, 4}}));
    EXPECT_FALSE(a == c);
    EXPECT_EQ(List(a), (std::vector<TRect>{{0, 0, 4, 4}, {6, 0, 9, 4}}));
    TRegion moved = std::move(a);
    EXPECT_TRUE(moved == b);
    EXPECT_TRUE(a.IsEmpty());  // NOLINT: a moved-from region is defined to be empty
    EXPECT_TRUE(a.Rects().empty());
    EXPECT_TRUE(a == TRegion());
    a = std::move(c);
    EXPECT_EQ(List(a), (std::vector<TRect>{{0, 0, 9, 4}}));
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_FALSE(a == moved);
}

TEST(RegionTest, PolygonCentreRule) {
    // An axis-aligned polygon covers exactly the rectangle's pixels.
    const TPoint box[] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    EXPECT_EQ(List(TRegion::FromPolygon(box, 4)), (std::vector<TRect>{{0, 0, 10, 5}}));
    // A right triangle with its hypotenuse through pixel centres: those
    // centres are on the edge, so outside.
    const TPoint tri[] = {{0, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(List(TRegion::FromPolygon(tri, 3)),
              (std::vector<TRect>{{0, 1, 1, 2}, {0, 2, 2, 3}, {0, 3, 3, 4}}));
    // Even-odd: a self-overlapping pentagram leaves its centre out.
    const TPoint star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    const TRegion s = TRegion::FromPolygon(star, 5);
    EXPECT_EQ(Paint(s), ModelPolygon({std::begin(star), std::end(star)}));
    bool centreIn = false;
    for (const TRect& r : s.Rects())
        centreIn |= r.Left <= 10 && 10 < r.Right && r.Top <= 10 && 10 < r.Bottom;
    EXPECT_FALSE(centreIn);
}

TEST(RegionTest, DegeneratePolygonsAreEmpty) {
    const TPoint line[] = {{0, 0}, {10, 10}, {20, 20}};
    const TPoint back[] = {{0, 0}, {7, 13}, {0, 0}, {7, 13}};
    const TPoint same[] = {{3, 3}, {3, 3}, {3, 3}};
    const TPoint flat[] = {{0, 5}, {10, 5}, {20, 5}};
    EXPECT_TRUE(TRegion::FromPolygon(line, 3).IsEmpty());
    EXPECT_TRUE(TRegion::FromPolygon(back, 4).IsEmpty());
    EXPECT_TRUE(TRegion::FromPolygon(same, 3).IsEmpty());
    EXPECT_TRUE(TRegion::FromPolygon(flat, 3).IsEmpty());
    const TPoint two[] = {{0, 0}, {9, 9}};
    EXPECT_TRUE(TRegion::FromPolygon(two, 2).IsEmpty());
    EXPECT_TRUE(TRegion::FromPolygon(two, 0).IsEmpty());
    EXPECT_TRUE(TRegion::FromPolygon(two, -5).IsEmpty());
    EXPECT_TRUE(TRegion::FromPolygon(nullptr, 3).IsEmpty());
}

std::vector<TPoint> Exchanged(std::vector<TPoint> p) {
    for (TPoint& q : p) std::swap(q.X, q.Y);
    return p;
}

// A region transposed rectangle by rectangle, united pairwise as a balanced
// tree (a polygon near the size limit has a hundred thousand bands).
TRegion Transposed(const TRegion& r) {
    std::vector<TRegion> parts;
    for (const TRect& q : r.Rects()) parts.push_back(TRegion::FromRect(q.Top, q.Left, q.Bottom, q.Right));
    if (parts.empty()) return {};
    while (parts.size() > 1) {
        std::vector<TRegion> next;
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
            next.push_back(std::move(parts[i]));
            next.back().Union(parts[i + 1]);
        }
        if (parts.size() % 2) next.push_back(std::move(parts.back()));
        parts = std::move(next);
    }
    return parts[0];
}

TEST(RegionTest, ColumnsFormIsTheExactTranspose) {
    std::mt19937 rng(77);
    for (int round = 0; round < 600; ++round) {
        // Small, medium and whole-range coordinates; a third are diamonds.
        const std::int32_t span = round % 10 == 9 ? 0 : round % 2 ? 40 : 3000;
        std::vector<TPoint> p(rng() % 7 + 3);
        for (TPoint& q : p) {
            if (span == 0) q = {static_cast<std::int32_t>(rng()), static_cast<std::int32_t>(rng())};
            else q = {static_cast<std::int32_t>(rng() % span) - span / 4,
                      static_cast<std::int32_t>(rng() % span) - span / 4};
        }
        if (round % 5 == 0 && span != 0) {
            const std::int32_t r = static_cast<std::int32_t>(rng() % 50) + 1;
            p = {{0, -r}, {r, 0}, {0, r}, {-r, 0}};
        }
        const TRegion rows = TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size()));
        const std::vector<TPoint> e = Exchanged(p);
        const TRegion columns = TRegion::FromPolygon(e.data(), static_cast<std::int32_t>(e.size()));
        ASSERT_EQ(BandingFault(rows), "");
        ASSERT_EQ(List(Transposed(rows)), List(columns)) << "round " << round;
    }
}

// Medium coordinates, checked pixel by pixel at random points and near edges.
TEST(RegionTest, LargerPolygonsMatchTheCentreRule) {
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        std::vector<TPoint> p(rng() % 6 + 3);
        for (TPoint& q : p)
            q = {static_cast<std::int32_t>(rng() % 4001) - 2000,
                 static_cast<std::int32_t>(rng() % 4001) - 2000};
        const TRegion r = TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size()));
        ASSERT_EQ(BandingFault(r), "");
        const auto contains = [&](std::int32_t x, std::int32_t y) {
            for (const TRect& q : r.Rects())
                if (q.Left <= x && x < q.Right && q.Top <= y && y < q.Bottom) return true;
            return false;
        };
        for (int k = 0; k < 400; ++k) {
            std::int32_t x = static_cast<std::int32_t>(rng() % 4001) - 2000;
            std::int32_t y = static_cast<std::int32_t>(rng() % 4001) - 2000;
            if (k % 2) {  // just beside a rectangle's edge
                const auto rects = r.Rects();
                if (!rects.empty()) {
                    const TRect& q = rects[rng() % rects.size()];
                    x = (rng() % 2 ? q.Left : q.Right) + static_cast<std::int32_t>(rng() % 3) - 1;
                    y = q.Top;
                }
            }
            ASSERT_EQ(contains(x, y), CentreInside(p, x, y)) << "round " << round << " at " << x
                                                             << "," << y;
        }
    }
}

TEST(RegionTest, HugeCoordinatesAreExactWithinTheLimit) {
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    // Left edge x = y / 2 exactly, from (-2^30, -2^31) to (2^30 - 1, 2^31 - 2);
    // the other edges are far outside the limit near the origin. Pixel (x, y)
    // is inside when 2x + 1 > y + 1/2, that is x >= ceil(y / 2).
    const TPoint slope[] = {{-(1 << 30), Min}, {(1 << 30) - 1, Max - 1}, {Max, Min}};
    TRegion r = TRegion::FromPolygon(slope, 3);
    ASSERT_EQ(BandingFault(r), "");
    r.Intersect(TRegion::FromRect(-1000, -100, 1000, 100));
    std::vector<TRect> expected;
    for (std::int32_t y = -100; y < 100; ++y) {
        const std::int32_t left = (y >= 0 ? y + 1 : y) / 2;
        if (!expected.empty() && expected.back().Left == left) ++expected.back().Bottom;
        else expected.push_back({left, y, 1000, y + 1});
    }
    EXPECT_EQ(List(r), expected);

    // Mirrored in x (negative slopes): pixel x goes to -1 - x.
    TPoint mirror[3];
    for (int i = 0; i < 3; ++i) mirror[i] = {-slope[i].X, slope[i].Y};
    TRegion m = TRegion::FromPolygon(mirror, 3);
    m.Intersect(TRegion::FromRect(-1000, -100, 1000, 100));
    std::vector<TRect> mirrored;
    for (const TRect& q : expected) mirrored.push_back({-1000, q.Top, -q.Left, q.Bottom});
    EXPECT_EQ(List(m), mirrored);
}

TEST(RegionTest, HugePolygonsStayBoundedAndSafe) {
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t L = TRegion::PolygonLimit;
    const std::vector<std::vector<TPoint>> cases = {
        {{Min, Min}, {Max, Min}, {Max, Max}, {Min, Max}},  // everything
        {{Min, Min}, {Max, Max}, {Max, Min}},              // above the diagonal
        {{Min, Max}, {Max, Min}, {0, Max}},
        {{Min, 0}, {Max, 1}, {Min, 2}},                    // a sliver across everything
        {{Max, Max}, {Max - 1, Max}, {Max, Max - 1}},      // far outside the limit
        {{Min, Min}, {Max, Max}, {Min, Min}},              // degenerate
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const auto& p = cases[c];
        const TRegion r = TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size()));
        ASSERT_EQ(BandingFault(r), "") << "case " << c;
        for (const TRect& q : r.Rects())
            ASSERT_TRUE(q.Left >= -L && q.Top >= -L && q.Right <= L && q.Bottom <= L) << "case " << c;
        const std::vector<TPoint> e = Exchanged(p);
        ASSERT_EQ(List(Transposed(r)),
                  List(TRegion::FromPolygon(e.data(), static_cast<std::int32_t>(e.size()))))
            << "case " << c;
    }
    // The whole square, and the strict upper triangle of it.
    const TRegion all = TRegion::FromPolygon(cases[0].data(), 4);
    EXPECT_EQ(List(all), (std::vector<TRect>{{-L, -L, L, L}}));
    TRegion upper = TRegion::FromPolygon(cases[1].data(), 3);
    upper.Intersect(TRegion::FromRect(-3, -3, 3, 3));
    EXPECT_EQ(List(upper), (std::vector<TRect>{{-2, -3, 3, -2}, {-1, -2, 3, -1}, {0, -1, 3, 0},
                                               {1, 0, 3, 1}, {2, 1, 3, 2}}));
    EXPECT_TRUE(TRegion::FromPolygon(cases[4].data(), 3).IsEmpty());
    EXPECT_TRUE(TRegion::FromPolygon(cases[5].data(), 3).IsEmpty());

    // Huge rectangles are exact (no limit applies to them).
    TRegion big = TRegion::FromRect(Min, Min, Max, Max);
    big.Union(TRegion::FromRect(Max - 1, Max - 1, Max, Max));
    EXPECT_EQ(List(big), (std::vector<TRect>{{Min, Min, Max, Max}}));
    big.Intersect(TRegion::FromRect(Max - 1, Min, Max, Min + 1));
    EXPECT_EQ(List(big), (std::vector<TRect>{{Max - 1, Min, Max, Min + 1}}));
}


// Small rectangles added one by one to a region that already has many bands:
// above it, below it, in its gaps, touching a band above or below with the
// same span (which must merge), straddling several bands. Each step against
// the bitmap model and checked for canonical banding.
TEST(RegionTest, SmallRectanglesIntoAGrowingRegionMatchTheModel) {
    for (unsigned seed = 2000; seed < 2300; ++seed) {
        TShapes shapes(seed);
        TRegion region;
        TBitmap model;
        std::vector<TRect> added;
        for (int step = 0; step < 40; ++step) {
            TRect r;
            if (!added.empty() && shapes.Rng() % 3 == 0) {
                // Right above or below an earlier one, same columns.
                const TRect& q = added[shapes.Rng() % added.size()];
                const std::int32_t h = 1 + static_cast<std::int32_t>(shapes.Rng() % 4);
                r = shapes.Rng() % 2 ? TRect{q.Left, q.Bottom, q.Right, q.Bottom + h}
                                     : TRect{q.Left, q.Top - h, q.Right, q.Top};
            } else {
                const std::int32_t x = Lo + static_cast<std::int32_t>(shapes.Rng() % (Side - 1));
                const std::int32_t y = Lo + static_cast<std::int32_t>(shapes.Rng() % (Side - 1));
                const std::int32_t w = 1 + static_cast<std::int32_t>(shapes.Rng() % 6);
                const std::int32_t h = 1 + static_cast<std::int32_t>(shapes.Rng() % (shapes.Rng() % 4 ? 3 : 20));
                r = {x, y, x + w, y + h};
            }
            r = {std::clamp(r.Left, Lo, Hi), std::clamp(r.Top, Lo, Hi), std::clamp(r.Right, Lo, Hi),
                 std::clamp(r.Bottom, Lo, Hi)};
            added.push_back(r);
            region.Union(TRegion::FromRect(r.Left, r.Top, r.Right, r.Bottom));
            const TBitmap shape = ModelRect(r);
            model |= shape;
            ASSERT_EQ(Paint(region), model) << "seed " << seed << " step " << step << "\n"
                                            << Show(Paint(region)) << "\n" << Show(model);
            ASSERT_EQ(BandingFault(region), "") << "seed " << seed << " step " << step;
        }
    }
}

// Outlines whose rows cross two edges at most (rotated rectangles, convex
// shapes, outlines with vertical sides or a spike) and ones whose rows cross
// more (a bowtie, a zigzag), against the model, in both forms.
TEST(RegionTest, PolygonsCrossingTwoOrMoreEdgesPerRowMatchTheModel) {
    const std::vector<std::vector<TPoint>> fixed{
        {{16, 2}, {30, 16}, {16, 30}, {2, 16}},          // diamond
        {{5, 3}, {29, 9}, {25, 31}, {1, 25}},            // rotated rectangle
        {{3, 3}, {3, 30}, {20, 30}, {28, 10}, {20, 3}},  // vertical and slanted sides
        {{24, 2}, {24, 30}, {4, 30}},                     // vertical right side, slanted left
        {{10, 0}, {11, 34}, {12, 0}},                     // a thin spike
        {{2, 2}, {30, 30}, {30, 2}, {2, 30}},             // bowtie: crossing edges
        {{0, 0}, {10, 30}, {20, 5}, {30, 30}, {32, 0}},   // zigzag: four crossings a row
        {{4, 4}, {30, 4}, {30, 4}, {4, 30}},              // a repeated vertex
    };
    std::mt19937 rng(99);
    std::vector<std::vector<TPoint>> polys = fixed;
    for (int k = 0; k < 300; ++k) {  // random rotated rectangles of any size
        const double a = double(rng() % 3600) / 3600 * 6.283185307179586;
        const double cx = 16 + double(rng() % 9) - 4, cy = 16 + double(rng() % 9) - 4;
        const double u = 1 + double(rng() % 12), v = double(rng() % 7);  // stays inside the model
        const double c = std::cos(a), s = std::sin(a);
        auto corner = [&](double p, double q) {
            return TPoint{static_cast<std::int32_t>(std::lround(cx + p * c - q * s)),
                          static_cast<std::int32_t>(std::lround(cy + p * s + q * c))};
        };
        polys.push_back({corner(-u, -v), corner(u, -v), corner(u, v), corner(-u, v)});
    }
    for (const auto& p : polys) {
        std::vector<TPoint> e = p;
        for (TPoint& q : e) std::swap(q.X, q.Y);
        const TRegion rows = TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size()));
        const TRegion columns = TRegion::FromPolygon(e.data(), static_cast<std::int32_t>(e.size()));
        ASSERT_EQ(Paint(rows), ModelPolygon(p)) << Show(Paint(rows)) << "\n" << Show(ModelPolygon(p));
        ASSERT_EQ(Paint(columns), ModelPolygon(e));
        ASSERT_EQ(BandingFault(rows), "");
        ASSERT_EQ(BandingFault(columns), "");
    }
}

}  // namespace
}  // namespace lumenface
