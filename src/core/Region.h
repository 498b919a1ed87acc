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
    // The same pixels: the banded form of a pixel set is unique.
    friend bool operator==(const TRegion& a, const TRegion& b) {
        return a.Extents == b.Extents && a.Many == b.Many;
    }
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

// The union of a fixed number of regions, kept from one call to the next:
// a balanced tree of partial unions over copies of the inputs. A call
// compares every input with its copy and unites again only the partial
// unions above the inputs that changed, so a ring of regions of which one
// changes per call costs a few unions instead of one per input. The result
// is the same pixel set, and so the same rectangles, as uniting the inputs
// one by one.
class TRegionUnion {
public:
    explicit TRegionUnion(std::size_t count);
    // Inputs[i] may be null (an empty region); there must be count of them.
    // The result stays valid until the next call.
    const TRegion& Of(std::span<const TRegion* const> inputs);

private:
    std::size_t Leaves;          // a power of two >= count
    std::vector<TRegion> Nodes;  // heap order: node k unites 2k and 2k + 1; leaves from Leaves
    std::vector<bool> Stale;     // internal nodes to unite again
    bool Built = false;
};

}  // namespace lumenface
