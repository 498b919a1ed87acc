/*
 * Turns a list of boxes into rectangles on a grid of tiles that together cover every box, clipped
 * to a fixed area. Cover marks the tiles the boxes touch, joins marked neighbours in a row into
 * runs, and stretches a run downwards while the next row has one with the same left and right
 * edges. Its buffers are members used again by each call, so the returned span holds only until
 * the next Cover.
 */
#include "TileCover.h"

#include <algorithm>
#include <utility>

namespace lumenface {

TTileCover::TTileCover(std::int32_t width, std::int32_t height)
    : Width(std::max(width, 0)),
      Height(std::max(height, 0)),
      Columns((Width + TileSize - 1) / TileSize),
      Rows((Height + TileSize - 1) / TileSize),
      Touched(static_cast<std::size_t>(Columns) * Rows, 0) {
    // At most one run for every other tile of a row, and a row's runs open.
    Parts.reserve(static_cast<std::size_t>((Columns + 1) / 2) * Rows);
    Above.reserve(static_cast<std::size_t>(Columns + 1) / 2);
    Here.reserve(Above.capacity());
}

std::span<const TRect> TTileCover::Cover(std::span<const TRect> boxes) {
    std::fill(Touched.begin(), Touched.end(), 0);
    for (const TRect& box : boxes) {
        const TRect r = Intersection(box, {0, 0, Width, Height});
        if (r.Left >= r.Right || r.Top >= r.Bottom) continue;
        // Right and Bottom are exclusive, so the last tile is that of the pixel before them: a box
        // ending exactly on a tile's edge leaves the next tile unmarked.
        for (std::int32_t row = r.Top / TileSize; row <= (r.Bottom - 1) / TileSize; ++row)
            std::fill_n(Touched.begin() + static_cast<std::ptrdiff_t>(row) * Columns + r.Left / TileSize,
                        (r.Right - 1) / TileSize - r.Left / TileSize + 1, 1);
    }
    Parts.clear();
    Above.clear();
    for (std::int32_t row = 0; row < Rows; ++row) {
        const std::uint8_t* tiles = Touched.data() + static_cast<std::size_t>(row) * Columns;
        const std::int32_t top = row * TileSize, bottom = std::min(top + TileSize, Height);
        Here.clear();
        for (std::int32_t c = 0; c < Columns;) {
            if (!tiles[c]) {
                ++c;
                continue;
            }
            std::int32_t end = c;
            while (end < Columns && tiles[end]) ++end;
            const TRect run{c * TileSize, top, std::min(end * TileSize, Width), bottom};
            // Above holds indices into Parts for the previous row's runs.
            const auto same = std::find_if(Above.begin(), Above.end(), [&](std::size_t i) {
                return Parts[i].Left == run.Left && Parts[i].Right == run.Right;
            });
            if (same != Above.end()) {
                Parts[*same].Bottom = bottom;
                Here.push_back(*same);
            } else {
                Here.push_back(Parts.size());
                Parts.push_back(run);
            }
            c = end;
        }
        // A row without runs leaves Above empty, so a run below a gap starts a new part.
        std::swap(Above, Here);
    }
    return Parts;
}

}  // namespace lumenface
