#include "TileSet.h"

#include <algorithm>

namespace lumenface {

TTileSet::TTileSet(std::int32_t width, std::int32_t height)
    : Width(std::max(width, 0)),
      Height(std::max(height, 0)),
      Columns((Width + TileSize - 1) / TileSize),
      Rows((Height + TileSize - 1) / TileSize),
      Marked(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows), 0),
      Grown(Marked.size(), 0) {}

void TTileSet::Clear() { std::fill(Marked.begin(), Marked.end(), 0); }

bool TTileSet::Span(const TRect& box, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1,
                    std::int32_t& y1) const {
    const std::int32_t left = std::max(box.Left, 0), top = std::max(box.Top, 0);
    const std::int32_t right = std::min(box.Right, Width), bottom = std::min(box.Bottom, Height);
    if (left >= right || top >= bottom) return false;
    x0 = left / TileSize;
    y0 = top / TileSize;
    x1 = (right - 1) / TileSize;
    y1 = (bottom - 1) / TileSize;
    return true;
}

void TTileSet::Add(const TRect& box) {
    std::int32_t x0, y0, x1, y1;
    if (!Span(box, x0, y0, x1, y1)) return;
    for (std::int32_t y = y0; y <= y1; ++y) {
        std::uint8_t* row = Marked.data() + static_cast<std::size_t>(y) * Columns;
        std::fill(row + x0, row + x1 + 1, 1);
    }
}

bool TTileSet::Touches(const TRect& box) const {
    std::int32_t x0, y0, x1, y1;
    if (!Span(box, x0, y0, x1, y1)) return false;
    for (std::int32_t y = y0; y <= y1; ++y) {
        const std::uint8_t* row = Marked.data() + static_cast<std::size_t>(y) * Columns;
        if (std::find(row + x0, row + x1 + 1, 1) != row + x1 + 1) return true;
    }
    return false;
}

void TTileSet::Grow(std::int32_t tiles) {
    if (tiles <= 0) return;
    // Along each row first, then along each column of that.
    for (std::int32_t y = 0; y < Rows; ++y) {
        const std::uint8_t* row = Marked.data() + static_cast<std::size_t>(y) * Columns;
        std::uint8_t* out = Grown.data() + static_cast<std::size_t>(y) * Columns;
        std::fill(out, out + Columns, 0);
        for (std::int32_t x = 0; x < Columns; ++x)
            if (row[x]) std::fill(out + std::max(x - tiles, 0), out + std::min(x + tiles + 1, Columns), 1);
    }
    Clear();
    for (std::int32_t y = 0; y < Rows; ++y) {
        const std::uint8_t* row = Grown.data() + static_cast<std::size_t>(y) * Columns;
        for (std::int32_t k = std::max(y - tiles, 0); k < std::min(y + tiles + 1, Rows); ++k) {
            std::uint8_t* out = Marked.data() + static_cast<std::size_t>(k) * Columns;
            for (std::int32_t x = 0; x < Columns; ++x) out[x] |= row[x];
        }
    }
}

bool TTileSet::IsEmpty() const { return std::find(Marked.begin(), Marked.end(), 1) == Marked.end(); }

void TTileSet::Runs(std::vector<TRect>& runs, const TTileSet* except) const {
    runs.clear();
    for (std::int32_t y = 0; y < Rows; ++y) {
        const std::size_t base = static_cast<std::size_t>(y) * Columns;
        const auto in = [&](std::int32_t x) {
            return Marked[base + x] && !(except && except->Marked[base + x]);
        };
        for (std::int32_t x = 0; x < Columns;) {
            if (!in(x)) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < Columns && in(x)) ++x;
            runs.push_back({start * TileSize, y * TileSize, std::min(x * TileSize, Width),
                            std::min((y + 1) * TileSize, Height)});
        }
    }
}

void TTileSet::ColumnRuns(std::vector<TRect>& runs) const {
    runs.clear();
    for (std::int32_t x = 0; x < Columns; ++x) {
        const auto in = [&](std::int32_t y) { return Marked[static_cast<std::size_t>(y) * Columns + x] != 0; };
        for (std::int32_t y = 0; y < Rows;) {
            if (!in(y)) {
                ++y;
                continue;
            }
            const std::int32_t start = y;
            while (y < Rows && in(y)) ++y;
            runs.push_back({start * TileSize, x * TileSize, std::min(y * TileSize, Height),
                            std::min((x + 1) * TileSize, Width)});
        }
    }
}

}  // namespace lumenface
