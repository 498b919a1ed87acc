#include "KeptPixels.h"

#include <algorithm>

namespace lumenface {

void TKeptPixels::Keep(const TPixelSurface& surface, std::span<const TRect> runs) {
    KeepRows(surface, runs, false);
}

void TKeptPixels::KeepAndClear(const TPixelSurface& surface, std::span<const TRect> runs) {
    KeepRows(surface, runs, true);
}

void TKeptPixels::KeepRows(const TPixelSurface& surface, std::span<const TRect> runs, bool clear) {
    Pixels.clear();
    for (const TRect& r : runs)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
            std::uint32_t* row = surface.Bits + static_cast<std::ptrdiff_t>(y) * surface.Stride;
            Pixels.insert(Pixels.end(), row + r.Left, row + r.Right);
            if (clear) std::fill(row + r.Left, row + r.Right, 0u);
        }
}

void TKeptPixels::PutBack(const TPixelSurface& surface, std::span<const TRect> runs) const {
    const std::uint32_t* kept = Pixels.data();
    for (const TRect& r : runs)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y, kept += r.Right - r.Left)
            std::copy(kept, kept + (r.Right - r.Left),
                      surface.Bits + static_cast<std::ptrdiff_t>(y) * surface.Stride + r.Left);
}

template <typename TVisit>
void TKeptPixels::EachTile(std::span<const TRect> runs, std::int32_t size, TVisit visit) const {
    const std::uint32_t* kept = Pixels.data();
    for (const TRect& r : runs) {
        const std::int32_t width = r.Right - r.Left;
        for (std::int32_t top = r.Top; top < r.Bottom; top += size)
            for (std::int32_t left = r.Left; left < r.Right; left += size) {
                const TRect tile{left, top, std::min(left + size, r.Right), std::min(top + size, r.Bottom)};
                visit(tile, kept + static_cast<std::ptrdiff_t>(top - r.Top) * width + (left - r.Left), width);
            }
        kept += static_cast<std::ptrdiff_t>(width) * (r.Bottom - r.Top);
    }
}

void TKeptPixels::PutBack(const TPixelSurface& surface, std::span<const TRect> runs, const TTileSet& tiles) const {
    EachTile(runs, tiles.TileSize(), [&](const TRect& tile, const std::uint32_t* kept, std::int32_t stride) {
        if (tiles.Touches(tile)) return;
        for (std::int32_t y = tile.Top; y < tile.Bottom; ++y, kept += stride)
            std::copy(kept, kept + (tile.Right - tile.Left),
                      surface.Bits + static_cast<std::ptrdiff_t>(y) * surface.Stride + tile.Left);
    });
}

void TKeptPixels::MarkChanged(const TPixelSurface& surface, std::span<const TRect> runs, TTileSet& into,
                              const TTileSet* within) const {
    EachTile(runs, into.TileSize(), [&](const TRect& tile, const std::uint32_t* kept, std::int32_t stride) {
        if (within && !within->Touches(tile)) return;
        for (std::int32_t y = tile.Top; y < tile.Bottom; ++y, kept += stride) {
            const std::uint32_t* now = surface.Bits + static_cast<std::ptrdiff_t>(y) * surface.Stride + tile.Left;
            if (!std::equal(now, now + (tile.Right - tile.Left), kept)) {
                into.Add(tile);
                return;
            }
        }
    });
}

}  // namespace lumenface
