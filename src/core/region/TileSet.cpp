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

void TTileSet::Clear() {
    for (std::int32_t y = Y0; y <= Y1; ++y) {
        std::uint8_t* row = Marked.data() + static_cast<std::size_t>(y) * Columns;
        std::fill(row + X0, row + X1 + 1, 0);
    }
    X0 = Y0 = 0;
    X1 = Y1 = -1;
}

void TTileSet::Widen(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    if (X0 > X1) {
        X0 = x0, Y0 = y0, X1 = x1, Y1 = y1;
        return;
    }
    X0 = std::min(X0, x0), Y0 = std::min(Y0, y0), X1 = std::max(X1, x1), Y1 = std::max(Y1, y1);
}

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
    Widen(x0, y0, x1, y1);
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

void TTileSet::Grow(std::int32_t across, std::int32_t down) {
    across = std::max(across, 0);
    down = std::max(down, 0);
    if ((across == 0 && down == 0) || X0 > X1) return;
    const std::int32_t x0 = std::max(X0 - across, 0), x1 = std::min(X1 + across, Columns - 1);
    const std::int32_t y0 = std::max(Y0 - down, 0), y1 = std::min(Y1 + down, Rows - 1);
    // Along each row first, then along each column of that.
    for (std::int32_t y = Y0; y <= Y1; ++y) {
        const std::uint8_t* row = Marked.data() + static_cast<std::size_t>(y) * Columns;
        std::uint8_t* out = Grown.data() + static_cast<std::size_t>(y) * Columns;
        std::fill(out + x0, out + x1 + 1, 0);
        for (std::int32_t x = X0; x <= X1; ++x)
            if (row[x]) std::fill(out + std::max(x - across, 0), out + std::min(x + across + 1, Columns), 1);
    }
    const std::int32_t rows0 = Y0, rows1 = Y1;
    Clear();
    for (std::int32_t y = rows0; y <= rows1; ++y) {
        const std::uint8_t* row = Grown.data() + static_cast<std::size_t>(y) * Columns;
        for (std::int32_t k = std::max(y - down, 0); k < std::min(y + down + 1, Rows); ++k) {
            std::uint8_t* out = Marked.data() + static_cast<std::size_t>(k) * Columns;
            for (std::int32_t x = x0; x <= x1; ++x) out[x] |= row[x];
        }
    }
    Widen(x0, y0, x1, y1);
}

bool TTileSet::IsEmpty() const { return X0 > X1; }

void TTileSet::Runs(std::vector<TRect>& runs, const TTileSet* except) const {
    runs.clear();
    for (std::int32_t y = Y0; y <= Y1; ++y) {
        const std::size_t base = static_cast<std::size_t>(y) * Columns;
        const auto in = [&](std::int32_t x) {
            return Marked[base + x] && !(except && except->Marked[base + x]);
        };
        for (std::int32_t x = X0; x <= X1;) {
            if (!in(x)) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x <= X1 && in(x)) ++x;
            runs.push_back({start * TileSize, y * TileSize, std::min(x * TileSize, Width),
                            std::min((y + 1) * TileSize, Height)});
        }
    }
}

void TTileSet::ColumnRuns(std::vector<TRect>& runs) const {
    runs.clear();
    for (std::int32_t x = X0; x <= X1; ++x) {
        const auto in = [&](std::int32_t y) { return Marked[static_cast<std::size_t>(y) * Columns + x] != 0; };
        for (std::int32_t y = Y0; y <= Y1;) {
            if (!in(y)) {
                ++y;
                continue;
            }
            const std::int32_t start = y;
            while (y <= Y1 && in(y)) ++y;
            runs.push_back({start * TileSize, x * TileSize, std::min(y * TileSize, Height),
                            std::min((x + 1) * TileSize, Width)});
        }
    }
}

}  // namespace lumenface
