/*
 * Converts pixel boxes to tile rectangles, keeps one mark byte per tile in row order, and turns
 * the marks back into pixel rectangles clipped to the frame. Span does the first step for both Add
 * and Touches, and RunsAlong does the last for both run lists. Every mark lies within the
 * inclusive bounds X0 to X1 and Y0 to Y1, and bytes outside them are 0, so clearing, growing,
 * intersecting and listing visit only that part. Code that sets marks must therefore extend the
 * bounds too.
 */
#include "TileSet.h"

#include <algorithm>

namespace lumenface {

// Rounding up gives a partial tile at the right and bottom edges its own place: width 100 with
// tile 16 makes 7 columns, the last 4 pixels wide. Columns and Rows read the clamped members, so
// these must stay declared first.
TTileSet::TTileSet(std::int32_t width, std::int32_t height, std::int32_t tileSize)
    : Width(std::max(width, 0)),
      Height(std::max(height, 0)),
      Tile(std::max(tileSize, 1)),
      Columns((Width + Tile - 1) / Tile),
      Rows((Height + Tile - 1) / Tile),
      Marked(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows), 0),
      Grown(Marked.size(), 0),
      Counts(static_cast<std::size_t>(Columns), 0) {}

void TTileSet::Clear() {
    for (std::int32_t y = Y0; y <= Y1; ++y) {
        std::uint8_t* row = Marked.data() + static_cast<std::size_t>(y) * Columns;
        std::fill(row + X0, row + X1 + 1, 0);
    }
    // Reset only after the loop, which needs the old bounds to find the marks.
    X0 = Y0 = 0;
    X1 = Y1 = -1;
}

void TTileSet::ExtendBounds(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    // Empty bounds are the placeholder 0 to -1; taking minimums with it would wrongly pull tile 0
    // in.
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
    // Empty, inverted or wholly outside boxes end here, with the outputs left unset.
    if (left >= right || top >= bottom) return false;
    x0 = left / Tile;
    y0 = top / Tile;
    // Right and bottom are exclusive, so the last pixel decides: with tile 16, a right edge of 32
    // ends in tile 1, not 2.
    x1 = (right - 1) / Tile;
    y1 = (bottom - 1) / Tile;
    return true;
}

void TTileSet::Add(const TRect& box) {
    std::int32_t x0, y0, x1, y1;
    if (!Span(box, x0, y0, x1, y1)) return;
    ExtendBounds(x0, y0, x1, y1);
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
    // Along each row first: a tile is marked when the last marked one up to
    // `across` after it lies no more than `across` before it.
    for (std::int32_t y = Y0; y <= Y1; ++y) {
        const std::uint8_t* row = Marked.data() + static_cast<std::size_t>(y) * Columns;
        std::uint8_t* out = Grown.data() + static_cast<std::size_t>(y) * Columns;
        // The start value is one short of reaching x0, so nothing is marked before a real mark is
        // found. As next only moves forward, a row costs the same however large across is. With
        // across 2 and only tile 5 marked, tiles 3 to 7 come out marked.
        std::int32_t last = x0 - across - 1, next = X0;
        for (std::int32_t x = x0; x <= x1; ++x) {
            for (const std::int32_t end = std::min(x + across, X1); next <= end; ++next)
                if (row[next]) last = next;
            out[x] = last >= x - across;
        }
    }
    // Then along each column of that: a tile is marked when any of the rows
    // within `down` of it is, counted as the window moves down.
    const std::int32_t rows0 = Y0, rows1 = Y1;
    // Clear resets the bounds, hence the copies of the old rows above.
    Clear();
    const auto count = [&](std::int32_t y, std::int32_t by) {
        // Grown was filled for these rows only; others may hold results of an earlier call.
        if (y < rows0 || y > rows1) return;
        const std::uint8_t* row = Grown.data() + static_cast<std::size_t>(y) * Columns;
        for (std::int32_t x = x0; x <= x1; ++x) Counts[x] = static_cast<std::uint16_t>(Counts[x] + by * row[x]);
    };
    // Rows still in the window when the last call ended were never subtracted.
    std::fill(Counts.begin() + x0, Counts.begin() + x1 + 1, 0);
    // Loads the first window except its last row, which the loop adds. With marks in rows 1 to 4,
    // down 2 and y0 0, row 1 is loaded here and row 2 joins at y = 0.
    for (std::int32_t y = rows0; y < y0 + down; ++y) count(y, 1);
    for (std::int32_t y = y0; y <= y1; ++y) {
        count(y + down, 1);
        count(y - down - 1, -1);
        std::uint8_t* marked = Marked.data() + static_cast<std::size_t>(y) * Columns;
        for (std::int32_t x = x0; x <= x1; ++x) marked[x] = Counts[x] != 0;
    }
    ExtendBounds(x0, y0, x1, y1);
}

bool TTileSet::IsEmpty() const { return X0 > X1; }

TRect TTileSet::Bounds() const {
    if (X0 > X1) return {0, 0, 0, 0};
    return {X0 * Tile, Y0 * Tile, std::min((X1 + 1) * Tile, Width), std::min((Y1 + 1) * Tile, Height)};
}

void TTileSet::Intersect(const TTileSet& other) {
    const std::int32_t x0 = X0, y0 = Y0, x1 = X1, y1 = Y1;
    // The bounds are rebuilt from the surviving marks, so they shrink to fit, or stay empty when
    // none survive.
    X0 = Y0 = 0;
    X1 = Y1 = -1;
    for (std::int32_t y = y0; y <= y1; ++y) {
        std::uint8_t* row = Marked.data() + static_cast<std::size_t>(y) * Columns;
        const std::uint8_t* keep = other.Marked.data() + static_cast<std::size_t>(y) * Columns;
        std::uint8_t any = 0;
        for (std::int32_t x = x0; x <= x1; ++x) any |= (row[x] &= keep[x]);
        if (!any) continue;
        const std::int32_t first = static_cast<std::int32_t>(std::find(row + x0, row + x1 + 1, 1) - row);
        // The reverse search counts the unmarked tiles after the last mark: with x1 = 7 and the
        // last mark at 5 it gives 2, and 7 - 2 = 5.
        const std::int32_t last = x1 - static_cast<std::int32_t>(std::find(std::make_reverse_iterator(row + x1 + 1),
                                                                          std::make_reverse_iterator(row + x0), 1) -
                                                                std::make_reverse_iterator(row + x1 + 1));
        ExtendBounds(first, y, last, y);
    }
}

// Along each row of tiles (or each column, x and y exchanged), the runs of
// marked tiles, clipped to the frame.
template <bool AlongColumns>
void TTileSet::RunsAlong(std::vector<TRect>& runs, const TTileSet* except) const {
    runs.clear();
    const std::int32_t lines0 = AlongColumns ? X0 : Y0, lines1 = AlongColumns ? X1 : Y1;
    const std::int32_t from = AlongColumns ? Y0 : X0, to = AlongColumns ? Y1 : X1;
    // The clipping limits change places with the axes, because column runs store y in Left and
    // Right.
    const std::int32_t lineEnd = AlongColumns ? Width : Height, runEnd = AlongColumns ? Height : Width;
    for (std::int32_t line = lines0; line <= lines1; ++line) {
        const auto in = [&](std::int32_t k) {
            const std::size_t i = AlongColumns ? static_cast<std::size_t>(k) * Columns + line
                                               : static_cast<std::size_t>(line) * Columns + k;
            return Marked[i] && !(except && except->Marked[i]);
        };
        for (std::int32_t k = from; k <= to;) {
            if (!in(k)) {
                ++k;
                continue;
            }
            const std::int32_t start = k;
            while (k <= to && in(k)) ++k;
            runs.push_back({start * Tile, line * Tile, std::min(k * Tile, runEnd), std::min((line + 1) * Tile, lineEnd)});
        }
    }
}

void TTileSet::Runs(std::vector<TRect>& runs, const TTileSet* except) const { RunsAlong<false>(runs, except); }

void TTileSet::ColumnRuns(std::vector<TRect>& runs) const { RunsAlong<true>(runs, nullptr); }

}  // namespace lumenface
