// The plain model of a region: a bitmap over a small square of pixels, with
// the polygon's centre rule worked out pixel by pixel, and the checks that
// a region's rectangles paint exactly it in the banded form. Shared by the
// region tests (through tests/core/region/RegionModel.h) and the region fuzz
// target; nothing here depends on a test framework, faults come back as text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Region.h"
#include "Types.h"

namespace lumenface::model {

constexpr std::int32_t Lo = -4;  // the model covers pixels Lo <= x, y < Hi
constexpr std::int32_t Hi = 36;
constexpr std::int32_t Side = Hi - Lo;

struct TBitmap {
    std::vector<char> Bits = std::vector<char>(Side * Side, 0);
    char& At(std::int32_t x, std::int32_t y) { return Bits[(y - Lo) * Side + (x - Lo)]; }
    char At(std::int32_t x, std::int32_t y) const { return Bits[(y - Lo) * Side + (x - Lo)]; }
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
// The cross product is taken in 128 bits, so any 32-bit vertices are exact.
inline bool CentreInside(const std::vector<TPoint>& poly, std::int64_t x, std::int64_t y) {
    using i128 = __int128;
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
        const i128 s = i128(bx - ax) * (cy - ay) - i128(cx - ax) * (by - ay);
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

// The smallest box holding every pixel; (0, 0, 0, 0) when there is none.
inline TRect ModelBounds(const TBitmap& m) {
    TRect box{Hi, Hi, Lo, Lo};
    for (std::int32_t y = Lo; y < Hi; ++y)
        for (std::int32_t x = Lo; x < Hi; ++x)
            if (m.At(x, y))
                box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                       std::max(box.Bottom, y + 1)};
    return box.Left >= box.Right ? TRect{0, 0, 0, 0} : box;
}

// Whether every pixel of the box is set; pixels off the square are not.
inline bool ModelCovers(const TBitmap& m, const TRect& q) {
    for (std::int32_t y = q.Top; y < q.Bottom; ++y)
        for (std::int32_t x = q.Left; x < q.Right; ++x)
            if (!(x >= Lo && x < Hi && y >= Lo && y < Hi && m.At(x, y))) return false;
    return true;
}

inline std::string ShowRect(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
           "," + std::to_string(r.Bottom);
}

// Rectangles painted into a bitmap. Fault, when given and still empty,
// receives the first thing wrong: an empty rectangle, one reaching outside
// the model's square, or a pixel painted twice.
inline TBitmap PaintRects(const std::vector<TRect>& rects, std::string* fault = nullptr) {
    TBitmap m;
    const auto report = [&](const std::string& what) {
        if (fault && fault->empty()) *fault = what;
    };
    for (const TRect& r : rects) {
        if (!(r.Left >= Lo && r.Top >= Lo && r.Right <= Hi && r.Bottom <= Hi))
            report("outside the square: " + ShowRect(r));
        if (r.Left >= r.Right || r.Top >= r.Bottom) report("empty rectangle: " + ShowRect(r));
        for (std::int32_t y = std::max(r.Top, Lo); y < std::min(r.Bottom, Hi); ++y)
            for (std::int32_t x = std::max(r.Left, Lo); x < std::min(r.Right, Hi); ++x) {
                if (m.At(x, y)) report("overlap at " + std::to_string(x) + "," + std::to_string(y));
                m.At(x, y) = 1;
            }
    }
    return m;
}

// The region's rectangles painted into a bitmap (see PaintRects).
inline TBitmap PaintRegion(const TRegion& region, std::string* fault = nullptr) {
    return PaintRects({region.Rects().begin(), region.Rects().end()}, fault);
}

inline std::string Show(const TBitmap& m) {
    std::string s;
    for (std::int32_t y = Lo; y < Hi; ++y) {
        for (std::int32_t x = Lo; x < Hi; ++x) s += m.At(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// Rectangles in the canonical banded form, or what is wrong with them.
inline std::string BandingFault(std::span<const TRect> rects) {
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

// Every read-back must be in the canonical banded form; returns what is wrong.
inline std::string BandingFault(const TRegion& region) {
    const auto rects = region.Rects();
    if (region.IsEmpty() != rects.empty()) return "IsEmpty disagrees with the rectangles";
    return BandingFault(rects);
}

}  // namespace lumenface::model
