/*
 * Keeps copies of frame buffer tiles and moves pixels between the two. EachTile cuts the runs into
 * tiles and finds each one's slot in Pixels; Hold, PutBack and TakeChanges pass it a visitor that
 * copies in, copies out, or compares first. Held has one flag per tile and HeldCount counts the
 * set ones. Hold has to come first, since the other two skip tiles whose flag is 0.
 */
#include "TileMirror.h"

#include <algorithm>

namespace lumenface {
namespace {

std::uint32_t* RowOf(const TPixelSurface& surface, std::int32_t y, std::int32_t x) {
    return surface.Bits + static_cast<std::ptrdiff_t>(y) * surface.Stride + x;
}

}  // namespace

// Tile is declared first and so is set before Columns and Rows divide by it; the floor of 1
// prevents a division by zero. A partial tile at the edge counts: width 100 with tile size 32
// gives (100 + 31) / 32 = 4 columns.
TTileMirror::TTileMirror(std::int32_t width, std::int32_t height, std::int32_t tileSize)
    : Tile(std::max(tileSize, 1)),
      Columns((std::max(width, 0) + Tile - 1) / Tile),
      Rows((std::max(height, 0) + Tile - 1) / Tile),
      Held(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows), 0) {}

void TTileMirror::Forget() {
    if (HeldCount == 0) return;
    std::fill(Held.begin(), Held.end(), 0);
    HeldCount = 0;
}

template <typename TVisit>
void TTileMirror::EachTile(std::span<const TRect> runs, TVisit visit) const {
    const std::size_t slot = static_cast<std::size_t>(Tile) * static_cast<std::size_t>(Tile);
    for (const TRect& r : runs)
        for (std::int32_t top = r.Top; top < r.Bottom; top += Tile)
            for (std::int32_t left = r.Left; left < r.Right; left += Tile) {
                const TRect tile{left, top, std::min(left + Tile, r.Right), std::min(top + Tile, r.Bottom)};
                // With 4 columns of 32-pixel tiles, the tile at left 64, top 32 has index 1 * 4 +
                // 2 = 6, and its copy starts at pixel 6 * 1024 = 6144. Clipped edge tiles still
                // take a full slot.
                const std::size_t index = TileIndex(tile);
                visit(tile, index, Pixels.get() + index * slot);
            }
}

void TTileMirror::Hold(const TPixelSurface& surface, std::span<const TRect> runs) {
    // Room for every tile at once, so that no later frame allocates.
    if (!Pixels)
        Pixels.reset(new std::uint32_t[Held.size() * static_cast<std::size_t>(Tile) * static_cast<std::size_t>(Tile)]);
    EachTile(runs, [&](const TRect& tile, std::size_t index, std::uint32_t* copy) {
        // A held tile is not refreshed here, even if the buffer has changed since; a tile met
        // twice is counted once.
        if (Held[index]) return;
        Held[index] = 1;
        ++HeldCount;
        for (std::int32_t y = tile.Top; y < tile.Bottom; ++y, copy += Tile) {
            const std::uint32_t* row = RowOf(surface, y, tile.Left);
            std::copy(row, row + (tile.Right - tile.Left), copy);
        }
    });
}

void TTileMirror::PutBack(const TPixelSurface& surface, std::span<const TRect> runs) const {
    EachTile(runs, [&](const TRect& tile, std::size_t index, const std::uint32_t* copy) {
        if (!Held[index]) return;
        for (std::int32_t y = tile.Top; y < tile.Bottom; ++y, copy += Tile)
            std::copy(copy, copy + (tile.Right - tile.Left), RowOf(surface, y, tile.Left));
    });
}

void TTileMirror::TakeChanges(const TPixelSurface& surface, std::span<const TRect> runs, TTileSet& into) {
    EachTile(runs, [&](const TRect& tile, std::size_t index, std::uint32_t* copy) {
        if (!Held[index]) return;
        const std::int32_t width = tile.Right - tile.Left;
        for (std::int32_t y = tile.Top; y < tile.Bottom; ++y, copy += Tile) {
            const std::uint32_t* row = RowOf(surface, y, tile.Left);
            // If row 5 is the first to differ, rows 0 to 4 are only compared and the rest are
            // copied without comparing.
            if (std::equal(row, row + width, copy)) continue;
            // The rows above are equal: only this one and those below are
            // copied in.
            into.Add(tile);
            for (; y < tile.Bottom; ++y, copy += Tile) {
                row = RowOf(surface, y, tile.Left);
                std::copy(row, row + width, copy);
            }
            return;
        }
    });
}

}  // namespace lumenface
