// The plain model the region tests hold the region type to: a bitmap over a
// small square of pixels, the even-odd rule by pixel centres, the check of
// the banded form, and random shapes whose coordinates are biased to the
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

namespace lumenface {

// Rectangles print as (left, top, right, bottom) in failure messages.
inline void PrintTo(const TRect& r, std::ostream* os) {
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace test {

// ---- the plain model: a bitmap over a square of pixels ----

inline constexpr std::int32_t Lo = -4;  // the model covers pixels Lo <= x, y < Hi
inline constexpr std::int32_t Hi = 36;
inline constexpr std::int32_t Side = Hi - Lo;

struct TBitmap {
    std::vector<char> Bits = std::vector<char>(Side * Side, 0);
    char& At(std::int32_t x, std::int32_t y) { return Bits[(y - Lo) * Side + (x - Lo)]; }
    bool operator==(const TBitmap&) const = default;
    TBitmap& operator|=(const TBitmap& other) {
        for (std::size_t i = 0; i < Bits.size(); ++i) Bits[i] |= other.Bits[i];
        return *this;
    }
    TBitmap& operator&=(const TBitmap& other) {
        for (std::size_t i = 0; i < Bits.size(); ++i) Bits[i] &= other.Bits[i];
        return *this;
    }
};

// Pixel (x, y) is in when its centre is strictly inside by the even-odd rule.
// Works in doubled coordinates, so the centre (2x + 1, 2y + 1) is odd and
// vertices are even: a horizontal ray through a centre never meets a vertex.
inline bool CentreInside(const std::vector<TPoint>& poly, std::int64_t x, std::int64_t y) {
    const std::int64_t cx = 2 * x + 1, cy = 2 * y + 1;
    bool inside = false;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const TPoint& a = poly[i];
        const TPoint& b = poly[(i + 1) % poly.size()];
        const std::int64_t ax = 2 * std::int64_t(a.X), ay = 2 * std::int64_t(a.Y);
        const std::int64_t bx = 2 * std::int64_t(b.X), by = 2 * std::int64_t(b.Y);
        if ((ay > cy) == (by > cy)) continue;
        // (by - ay) * (crossing x - cx): zero on the edge, negative when the
        // crossing lies left of the centre (for a downward edge).
        const std::int64_t s = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
        if (s == 0) return false;  // centre on the edge: outside
        if ((s < 0) == (by > ay)) inside = !inside;
    }
    return inside;
}

inline TBitmap ModelRect(const TRect& r) {
    TBitmap m;
    for (std::int32_t y = std::max(r.Top, Lo); y < std::min(r.Bottom, Hi); ++y)
        for (std::int32_t x = std::max(r.Left, Lo); x < std::min(r.Right, Hi); ++x) m.At(x, y) = 1;
    return m;
}

inline TBitmap ModelPolygon(const std::vector<TPoint>& poly) {
    TBitmap m;
    if (poly.size() < 3) return m;
    for (std::int32_t y = Lo; y < Hi; ++y)
        for (std::int32_t x = Lo; x < Hi; ++x) m.At(x, y) = CentreInside(poly, x, y);
    return m;
}

// The region's rectangles painted into a bitmap; fails on any pixel outside
// the model's square (the shapes never reach past it) or painted twice.
inline TBitmap Paint(const TRegion& region) {
    TBitmap m;
    for (const TRect& r : region.Rects()) {
        EXPECT_TRUE(r.Left >= Lo && r.Top >= Lo && r.Right <= Hi && r.Bottom <= Hi)
            << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
        for (std::int32_t y = std::max(r.Top, Lo); y < std::min(r.Bottom, Hi); ++y)
            for (std::int32_t x = std::max(r.Left, Lo); x < std::min(r.Right, Hi); ++x) {
                EXPECT_EQ(m.At(x, y), 0) << "overlap at " << x << "," << y;
                m.At(x, y) = 1;
            }
    }
    return m;
}

inline std::string Show(const TBitmap& m) {
    std::string s;
    for (std::int32_t y = Lo; y < Hi; ++y) {
        for (std::int32_t x = Lo; x < Hi; ++x) s += m.Bits[(y - Lo) * Side + (x - Lo)] ? '#' : '.';
        s += '\n';
    }
    return s;
}

// Every read-back must be in the canonical banded form; returns what is wrong.
inline std::string BandingFault(const TRegion& region) {
    const auto rects = region.Rects();
    if (region.IsEmpty() != rects.empty()) return "IsEmpty disagrees with the rectangles";
    std::size_t prevStart = 0, prevEnd = 0;
    for (std::size_t i = 0; i < rects.size();) {
        std::size_t end = i;
        while (end < rects.size() && rects[end].Top == rects[i].Top) ++end;
        for (std::size_t k = i; k < end; ++k) {
            const TRect& r = rects[k];
            if (r.Left >= r.Right || r.Top >= r.Bottom) return "empty rectangle";
            if (r.Bottom != rects[i].Bottom) return "band with mixed bottoms";
            if (k > i && rects[k - 1].Right >= r.Left) return "unsorted or touching in a band";
        }
        if (i > 0) {
            if (rects[prevStart].Bottom > rects[i].Top) return "bands overlap or out of order";
            bool same = rects[prevStart].Bottom == rects[i].Top && prevEnd - prevStart == end - i;
            for (std::size_t k = 0; same && k < end - i; ++k)
                same = rects[prevStart + k].Left == rects[i + k].Left &&
                       rects[prevStart + k].Right == rects[i + k].Right;
            if (same) return "identical adjacent bands not merged";
        }
        prevStart = i;
        prevEnd = end;
        i = end;
    }
    return "";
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
