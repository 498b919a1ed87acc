// A copy of the frame buffer, tile by tile, that stays equal to it on the
// tiles it holds from one frame to the next. A frame with afterglow drawn
// in part then needs no copy of what it draws again: it puts the ring back
// from the mirror and compares what may have changed with it, copying in
// only the tiles that did.
//
// Plain rule: a held tile's copy equals the buffer's pixels there whenever
// the planner asks. The planner starts it again (Forget, then Hold) at a
// probe, and asks it only in the frames that follow from there, each of
// which puts back or takes in every held pixel it changes. Held there by
// tests/core/rendering/TileMirrorTest.cpp and the twin check
// (tests/common/TwinFrameChecks.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "TileSet.h"
#include "Types.h"

namespace lumenface {

class TTileMirror {
public:
    TTileMirror(std::int32_t width, std::int32_t height, std::int32_t tileSize = TTileSet::DefaultTileSize);

    // No tile is held any more.
    void Forget();
    // Copies in every tile of the runs (on this grid, inside the surface)
    // that is not held, and holds it.
    void Hold(const TPixelSurface& surface, std::span<const TRect> runs);
    // Gives the held tiles of the runs their copy back.
    void PutBack(const TPixelSurface& surface, std::span<const TRect> runs) const;
    // Of the held tiles of the runs, marks in `into` those where a pixel
    // differs from the copy, and copies them in: held and equal again.
    void TakeChanges(const TPixelSurface& surface, std::span<const TRect> runs, TTileSet& into);
    // How many tiles are held.
    std::int32_t HeldTiles() const { return HeldCount; }

private:
    // Calls visit(tile, its index, its copy's first row) for each tile of
    // the runs; a copy's rows lie Tile pixels apart.
    template <typename TVisit>
    void EachTile(std::span<const TRect> runs, TVisit visit) const;
    std::size_t TileIndex(const TRect& tile) const {
        return static_cast<std::size_t>(tile.Top / Tile) * static_cast<std::size_t>(Columns) +
               static_cast<std::size_t>(tile.Left / Tile);
    }

    std::int32_t Tile, Columns, Rows;
    // Tile after tile, Tile x Tile pixels each, made at the first Hold and
    // written only where held: pages of tiles never held stay untouched.
    std::unique_ptr<std::uint32_t[]> Pixels;
    std::vector<std::uint8_t> Held;
    std::int32_t HeldCount = 0;
};

}  // namespace lumenface
