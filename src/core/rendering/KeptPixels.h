// The pixels of a list of runs, kept before a frame is drawn: put back
// after it where it must not change, or compared with what it drew to
// learn which tiles really changed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "TileSet.h"
#include "Types.h"

namespace lumenface {

class TKeptPixels {
public:
    // Room for this many pixels, so that no later Keep allocates.
    void Reserve(std::size_t pixels) { Pixels.reserve(pixels); }
    // Keeps the runs' pixels (inside the surface), row by row; PutBack with
    // the same runs gives every one of them back.
    void Keep(const TPixelSurface& surface, std::span<const TRect> runs);
    // Keep, each row made black as soon as it is kept, while it is still in
    // the cache: for pixels that are cleared before they are drawn again.
    void KeepAndClear(const TPixelSurface& surface, std::span<const TRect> runs);
    void PutBack(const TPixelSurface& surface, std::span<const TRect> runs) const;
    // With the runs given to Keep, each tile of `tiles`' grid within them
    // (the runs start on that grid): PutBack gives its kept pixels back to
    // the tiles `tiles` does not mark; MarkChanged marks in `into` those
    // where a pixel differs from the kept one, of the tiles `within` marks
    // (of all without it).
    void PutBack(const TPixelSurface& surface, std::span<const TRect> runs, const TTileSet& tiles) const;
    void MarkChanged(const TPixelSurface& surface, std::span<const TRect> runs, TTileSet& into,
                     const TTileSet* within = nullptr) const;

private:
    // Keep, and with `clear` the kept rows made black.
    void KeepRows(const TPixelSurface& surface, std::span<const TRect> runs, bool clear);
    // Calls visit(tile, kept row of the tile's first pixel row) for each
    // tile of the runs on a grid of `size`.
    template <typename TVisit>
    void EachTile(std::span<const TRect> runs, std::int32_t size, TVisit visit) const;

    std::vector<std::uint32_t> Pixels;
};

}  // namespace lumenface
