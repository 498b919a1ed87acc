#include "TileCover.h"

#include <algorithm>
#include <utility>

namespace lumenface {

TTileCover::TTileCover(std::int32_t width, std::int32_t height) : Tiles(width, height, TileSize) {
    // At most one run for every other tile of a row, and a row's runs open.
    const std::size_t columns = static_cast<std::size_t>(Tiles.TilesFor(width));
    const std::size_t rows = static_cast<std::size_t>(Tiles.TilesFor(height));
    Runs.reserve((columns + 1) / 2 * rows);
    Parts.reserve(Runs.capacity());
    Above.reserve((columns + 1) / 2);
    Here.reserve(Above.capacity());
}

std::span<const TRect> TTileCover::Cover(std::span<const TRect> boxes) {
    Tiles.Clear();
    for (const TRect& box : boxes) Tiles.Add(box);
    Tiles.Runs(Runs);
    Parts.clear();
    Above.clear();
    Here.clear();
    for (std::size_t i = 0; i < Runs.size(); ++i) {
        const TRect& run = Runs[i];
        if (i > 0 && run.Top != Runs[i - 1].Top) {
            // A new row of tiles: only the one just above may be lengthened.
            if (run.Top == Runs[i - 1].Bottom) std::swap(Above, Here);
            else Above.clear();
            Here.clear();
        }
        const auto same = std::find_if(Above.begin(), Above.end(), [&](std::size_t k) {
            return Parts[k].Left == run.Left && Parts[k].Right == run.Right;
        });
        if (same != Above.end()) {
            Parts[*same].Bottom = run.Bottom;
            Here.push_back(*same);
        } else {
            Here.push_back(Parts.size());
            Parts.push_back(run);
        }
    }
    return Parts;
}

}  // namespace lumenface
