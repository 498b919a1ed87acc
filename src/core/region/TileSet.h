// A set of square tiles of a frame: the area a frame draws again when only
// part of it changed. Boxes are marked by every tile they touch, so the set
// always holds them whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Types.h"

namespace lumenface {

class TTileSet {
public:
    static constexpr std::int32_t DefaultTileSize = 16;

    TTileSet(std::int32_t width, std::int32_t height, std::int32_t tileSize = DefaultTileSize);
    std::int32_t TileSize() const { return Tile; }
    // Tiles enough to reach `pixels` pixels.
    std::int32_t TilesFor(std::int32_t pixels) const { return (std::max(pixels, 0) + Tile - 1) / Tile; }

    void Clear();
    // Marks every tile the box touches inside the frame.
    void Add(const TRect& box);
    // Whether the box touches a marked tile.
    bool Touches(const TRect& box) const;
    // Marks every tile within `tiles` tiles of a marked one, along both axes
    // and diagonally; or within across tiles along rows and down tiles along
    // columns.
    void Grow(std::int32_t tiles) { Grow(tiles, tiles); }
    void Grow(std::int32_t across, std::int32_t down);
    bool IsEmpty() const;
    // The pixels of the marked tiles' bounding box, clipped to the frame
    // (empty when none is marked).
    TRect Bounds() const;
    // Keeps only the tiles marked in `other` too, a set of the same frame
    // and tile size.
    void Intersect(const TTileSet& other);
    // The marked tiles as runs along each row of tiles, clipped to the frame,
    // into `runs` (cleared first); with `except`, only the tiles not marked
    // there. Top to bottom, left to right: a banded list.
    void Runs(std::vector<TRect>& runs, const TTileSet* except = nullptr) const;
    // The same along each column of tiles, with x and y exchanged: a banded
    // list of the set's transpose.
    void ColumnRuns(std::vector<TRect>& runs) const;

private:
    // The tiles the box touches, clipped: false when none.
    bool Span(const TRect& box, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1,
              std::int32_t& y1) const;

    // Every pass below stays within the marked tiles' bounds (tile
    // coordinates, inclusive; none when X0 > X1).
    void ExtendBounds(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

    template <bool AlongColumns>
    void RunsAlong(std::vector<TRect>& runs, const TTileSet* except) const;

    std::int32_t Width, Height, Tile, Columns, Rows;
    std::int32_t X0 = 0, Y0 = 0, X1 = -1, Y1 = -1;
    std::vector<std::uint8_t> Marked;  // a row of tiles after another
    std::vector<std::uint8_t> Grown;   // Grow's result before it is kept
    std::vector<std::uint16_t> Counts;  // Grow's marked rows in reach, per column
};

}  // namespace lumenface
