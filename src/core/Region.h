// A set of pixels held as y-x banded rectangles, as GDI regions hold them.
#pragma once

#include <cstdint>
#include <vector>

#include "Types.h"

namespace lumenface {

class TRegion {
public:
    TRegion() = default;  // empty

    // An empty or inverted rectangle gives the empty region.
    static TRegion FromRect(std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom);
    // The polygon's inside by the even-odd rule; Count below 3 gives the empty region.
    static TRegion FromPolygon(const TPoint* points, std::int32_t count);

    void Union(const TRegion& other);
    void Intersect(const TRegion& other);

    bool IsEmpty() const { return Bands.empty(); }
    // Banded top to bottom, left to right within a band, non-overlapping,
    // vertically adjacent identical bands merged.
    std::vector<TRect> Rects() const;

private:
    std::vector<TRect> Bands;  // representation is the implementation's own
};

}  // namespace lumenface
