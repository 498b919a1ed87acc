// The plain model the region tests hold the region type to: the bitmap model
// of RegionBitmap.h (a bitmap over a small square of pixels, the even-odd
// rule by pixel centres, the check of the banded form) with the test
// framework's checks, and random shapes whose coordinates are biased to the
// square's edges and middle.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Region.h"
#include "RegionBitmap.h"

namespace lumenface {

// Rectangles print as (left, top, right, bottom) in failure messages.
inline void PrintTo(const TRect& r, std::ostream* os) {
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace test {

// The bitmap model itself (RegionBitmap.h) is shared with the region fuzz
// target; the tests use its names as their own.
using model::BandingFault;
using model::CentreInside;
using model::Hi;
using model::Lo;
using model::ModelPolygon;
using model::ModelRect;
using model::Show;
using model::Side;
using model::TBitmap;

// The region's rectangles painted into the model's bitmap; fails on any
// pixel outside the model's square (the shapes never reach past it) or
// painted twice.
inline TBitmap Paint(const TRegion& region) {
    std::string fault;
    TBitmap m = model::PaintRegion(region, &fault);
    EXPECT_EQ(fault, "");
    return m;
}

inline std::vector<TRect> List(const TRegion& r) { return {r.Rects().begin(), r.Rects().end()}; }

// ---- random shapes, coordinates biased to the square's edges and middle ----

struct TShapes {
    std::mt19937 Rng;
    explicit TShapes(unsigned seed) : Rng(seed) {}

    std::int32_t Coordinate() {
        static const std::int32_t special[] = {Lo, Lo + 1, 15, 16, 17, Hi - 1, Hi};
        if (Rng() % 2 == 0) return special[Rng() % std::size(special)];
        return Lo + static_cast<std::int32_t>(Rng() % (Side + 1));
    }
    TRect Rect() {
        // Sometimes empty or inverted: both give the empty region.
        return {Coordinate(), Coordinate(), Coordinate(), Coordinate()};
    }
    std::vector<TPoint> Polygon() {
        std::vector<TPoint> p(Rng() % 8 + 1);  // includes counts below 3
        for (TPoint& q : p) q = {Coordinate(), Coordinate()};
        if (Rng() % 4 == 0) {  // a 45-degree diamond: every edge meets pixel centres
            const std::int32_t cx = Coordinate(), cy = Coordinate();
            const std::int32_t r = static_cast<std::int32_t>(Rng() % 12) + 1;
            p = {{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}};
            for (TPoint& q : p) q = {std::clamp(q.X, Lo, Hi), std::clamp(q.Y, Lo, Hi)};
        }
        return p;
    }
};

// A random rectangle or polygon as a region and as the model.
struct TModelled {
    TRegion Region;
    TBitmap Model;
};

inline TModelled Modelled(TShapes& shapes, bool polygon) {
    if (polygon) {
        const std::vector<TPoint> p = shapes.Polygon();
        return {TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size())), ModelPolygon(p)};
    }
    const TRect r = shapes.Rect();
    return {TRegion::FromRect(r.Left, r.Top, r.Right, r.Bottom), ModelRect(r)};
}

}  // namespace test
}  // namespace lumenface
