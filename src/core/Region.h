// A set of pixels held as y-x banded rectangles, as GDI regions hold them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Types.h"

namespace lumenface {

class TRegion {
public:
    TRegion() = default;  // empty

    // An empty or inverted rectangle gives the empty region.
    static TRegion FromRect(std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom);
    // The polygon's inside by the even-odd rule; Count below 3 gives the empty
    // region. Pixel (x, y) belongs when its centre (x + 1/2, y + 1/2) lies
    // strictly inside; a centre exactly on an edge is outside. So the region
    // of the points with x and y exchanged is exactly the transpose. Only
    // pixels in [-PolygonLimit, PolygonLimit) on both axes are produced.
    static TRegion FromPolygon(const TPoint* points, std::int32_t count);
    static constexpr std::int32_t PolygonLimit = 1 << 16;

    void Union(const TRegion& other);
    void Intersect(const TRegion& other);

    bool IsEmpty() const { return Extents.Left >= Extents.Right; }
    // Banded top to bottom, left to right within a band, non-overlapping,
    // vertically adjacent identical bands merged. A view into the region:
    // valid until the region is next changed or destroyed.
    std::span<const TRect> Rects() const;

private:
    // The bounding box; (0, 0, 0, 0) for the empty region. A region of one
    // rectangle is just its extents: Many is empty then.
    TRect Extents{0, 0, 0, 0};
    // Two or more rectangles, in band order; empty otherwise.
    std::vector<TRect> Many;

    // Takes rects as the region; box, when known, is their bounding box.
    void Assign(std::vector<TRect>&& rects, const TRect* box = nullptr);
    bool Valid() const;
};

}  // namespace lumenface
