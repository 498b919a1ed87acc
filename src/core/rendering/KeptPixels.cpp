/*
 * Moves the pixels of some runs into one flat buffer, leaving zeros behind, and later copies them
 * back; the buffer holds no positions, so both walks must see equal runs in equal order.
 */
#include "KeptPixels.h"

#include <algorithm>

namespace lumenface {

void TKeptPixels::KeepAndClear(const TPixelSurface& surface, std::span<const TRect> runs) {
    Pixels.clear();
    for (const TRect& r : runs)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
            std::uint32_t* row = surface.Bits + static_cast<std::ptrdiff_t>(y) * surface.Stride;
            Pixels.insert(Pixels.end(), row + r.Left, row + r.Right);
            // Runs must not overlap: a pixel met twice is kept as 0 the second time, and that 0 is
            // put back last.
            std::fill(row + r.Left, row + r.Right, 0u);
        }
}

void TKeptPixels::PutBack(const TPixelSurface& surface, std::span<const TRect> runs) const {
    const std::uint32_t* kept = Pixels.data();
    for (const TRect& r : runs)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y, kept += r.Right - r.Left)
            std::copy(kept, kept + (r.Right - r.Left),
                      surface.Bits + static_cast<std::ptrdiff_t>(y) * surface.Stride + r.Left);
}

}  // namespace lumenface
