// TDrawnArea: boxes that hold every pixel a frame drew.
//
// Plain rule: the whole frame (one box over everything). The boxes may
// claim less only where nothing was drawn: every pixel a noted shape can
// change lies in a held box. Held there by
// tests/core/region/DrawnAreaTest.cpp, which fills random polygons (slivers,
// slanted bars, shapes partly off the surface, several subpixel factors)
// and checks every changed pixel against the boxes, and by
// tests/core/rendering/RendererTest.cpp, whose tracked frames equal those
// of a twin that clears and blurs the whole frame.
#include "DrawnArea.h"

#include <algorithm>
#include <cmath>

#include "IntMath.h"

namespace lumenface {
namespace {

double Area(const TRect& r) { return (double(r.Right) - r.Left) * (double(r.Bottom) - r.Top); }

// Overlapping or sharing an edge or corner, and no larger together than
// apart (the areas are a size test only, so doubles serve).
bool Merge(const TRect& a, const TRect& b) {
    const bool touch =
        a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
    return touch && Area(BoundingBox(a, b)) <= Area(a) + Area(b);
}

}  // namespace

TRect ClampedBox(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    return {Saturate32(left), Saturate32(top), Saturate32(right), Saturate32(bottom)};
}

TRect Grown(const TRect& box, std::int32_t by) {
    return ClampedBox(std::int64_t{box.Left} - by, std::int64_t{box.Top} - by,
                      std::int64_t{box.Right} + by, std::int64_t{box.Bottom} + by);
}

void TDrawnArea::Add(const TRect& box) {
    if (box.Left >= box.Right || box.Top >= box.Bottom) return;
    TRect merged = box;
    // Shapes are drawn one after another, so a box merges with one of the
    // last few held if with any; merging is only a saving, never needed.
    // Absorbing one box can make the result merge with another.
    constexpr std::size_t Recent = 8;
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = Held.size() > Recent ? Held.size() - Recent : 0; i < Held.size();) {
            if (!Merge(Held[i], merged)) {
                ++i;
                continue;
            }
            merged = BoundingBox(merged, Held[i]);
            Held[i] = Held.back();
            Held.pop_back();
            grew = true;
        }
    }
    Held.push_back(merged);
}

void TDrawnArea::AddPolygon(const TPoint* points, std::int32_t count, std::int32_t factor) {
    if (points == nullptr || count < 2 || factor < 1) return;
    std::int64_t top = points[0].Y, bottom = points[0].Y;
    for (std::int32_t i = 1; i < count; ++i) {
        top = std::min<std::int64_t>(top, points[i].Y);
        bottom = std::max<std::int64_t>(bottom, points[i].Y);
    }
    const std::int64_t f = factor;
    // Pixel p holds the subpixels [p * f, (p + 1) * f); one subpixel of
    // slack on every side keeps the boxes safe from rounding.
    const auto pixel = [f](std::int64_t v) { return FloorDiv(v, f); };
    const std::int64_t firstRow = pixel(top - 1), endRow = pixel(bottom + 1) + 1;
    if (endRow - firstRow > MaxStripped) {
        // A huge polygon: one box (the bands would only cost time).
        std::int64_t left = points[0].X, right = points[0].X;
        for (std::int32_t i = 1; i < count; ++i) {
            left = std::min<std::int64_t>(left, points[i].X);
            right = std::max<std::int64_t>(right, points[i].X);
        }
        Add(ClampedBox(pixel(left - 1), firstRow, pixel(right + 1) + 1, endRow));
        return;
    }
    for (std::int64_t row = firstRow; row < endRow; row += StripRows) {
        const std::int64_t rowEnd = std::min<std::int64_t>(row + StripRows, endRow);
        const double y0 = double(row * f - 1), y1 = double(rowEnd * f + 1);
        double left = 0, right = 0;
        bool any = false;
        // The polygon within the band reaches no farther left or right than
        // its edges do there.
        for (std::int32_t i = 0; i < count; ++i) {
            const TPoint& a = points[i];
            const TPoint& b = points[i + 1 == count ? 0 : i + 1];
            const double ay = a.Y, by = b.Y, ax = a.X, bx = b.X;
            if (std::max(ay, by) < y0 || std::min(ay, by) > y1) continue;
            double xa = ax, xb = bx;
            if (ay != by) {
                const double ta = std::clamp((y0 - ay) / (by - ay), 0.0, 1.0);
                const double tb = std::clamp((y1 - ay) / (by - ay), 0.0, 1.0);
                xa = ax + (bx - ax) * ta;
                xb = ax + (bx - ax) * tb;
            }
            const double lo = std::min(xa, xb), hi = std::max(xa, xb);
            left = any ? std::min(left, lo) : lo;
            right = any ? std::max(right, hi) : hi;
            any = true;
        }
        if (!any) continue;
        Add(ClampedBox(pixel(static_cast<std::int64_t>(std::floor(left)) - 1), row,
                       pixel(static_cast<std::int64_t>(std::ceil(right)) + 1) + 1, rowEnd));
    }
}

void TDrawnArea::Grow(std::int32_t by) {
    if (by <= 0 || Held.empty()) return;
    // Through a second list kept beside Held, so neither loses its storage.
    Growing.swap(Held);
    Held.clear();
    // Held now builds in the other list: as large, so the two grow together.
    if (Held.capacity() < Growing.capacity()) Held.reserve(Growing.capacity());
    for (const TRect& b : Growing) Add(Grown(b, by));
    Growing.clear();
}

void TDrawnArea::MoveInto(TDrawnArea& into) {
    for (const TRect& b : Held) into.Add(b);
    Held.clear();
}

}  // namespace lumenface
