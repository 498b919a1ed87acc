// What of the image to put for a frame's changed boxes: the tiles of
// TileSize pixels that the boxes touch, as runs along each row of tiles, a
// run joining the one above it when both have the same span. A frame of the
// analog face changes hundreds of small boxes (dots, strips of the hands)
// spread over most of the image: tiles take a few dozen requests and a
// fraction of the pixels of the boxes' bounding box. A frame drawn in part
// names runs of 16-pixel tiles: 32-pixel tiles put fewer of their pixels
// twice than 64-pixel ones, for a few more requests, and cost the program
// plus the X server less; 16-pixel tiles cost the program more requests
// than they save the server (tools/bench-linux).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "TileSet.h"
#include "Types.h"

namespace lumenface {

class TTileCover {
public:
    TTileCover(std::int32_t width, std::int32_t height);
    static constexpr std::int32_t TileSize = 32;

    // Parts of the image that together hold every pixel of the boxes inside
    // it, each within the image, none overlapping another; valid until the
    // next call. Allocates nothing.
    std::span<const TRect> Cover(std::span<const TRect> boxes);

private:
    TTileSet Tiles;
    std::vector<TRect> Runs;   // the touched tiles' runs along each row
    std::vector<TRect> Parts;
    // Parts of the row of tiles above and of this one (their indices), which
    // a run of the next row may lengthen.
    std::vector<std::size_t> Above;
    std::vector<std::size_t> Here;
};

}  // namespace lumenface
