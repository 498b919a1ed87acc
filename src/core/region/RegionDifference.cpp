/*
 * Lists the pixels held by just one of two regions, copying the other's rectangles when one is
 * empty and leaving the remaining case to the band combiner.
 */
#include "RegionDifference.h"

#include "BandAlgebra.h"

namespace lumenface {

void DifferenceRects(const TRegion& a, const TRegion& b, std::vector<TRect>& out) {
    out.clear();
    if (a.IsEmpty() && b.IsEmpty()) return;
    if (a.IsEmpty() || b.IsEmpty()) {
        const std::span<const TRect> one = a.IsEmpty() ? b.Rects() : a.Rects();
        out.assign(one.begin(), one.end());
        return;
    }
    bands::Combine(a.Rects(), b.Rects(), bands::TOverlap::Difference, true, true, out);
}

}  // namespace lumenface
