// The tile set against a model of its tiles, a flag each: what boxes mark,
// what they touch, growing, and the runs along rows and columns.
#include "TileSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lumenface {
namespace {

// The tiles as flags, and the pixels they cover within the frame.
struct TTileModel {
    // Columns and Rows are rounded up so that a partly filled last tile counts: 37 by 23 pixels
    // with 16-pixel tiles give (37 + 15) / 16 = 3 columns and (23 + 15) / 16 = 2 rows. They are
    // declared before Marked because members are initialised in declaration order and Marked takes
    // its size from them.
    std::int32_t Width, Height, Tile, Columns, Rows;
    std::vector<char> Marked;

    // Tile must be above zero, as it divides here and in Holds. The flags lie row after row, so
    // tile (tx, ty) is at ty * Columns + tx, and they start unmarked.
    TTileModel(std::int32_t width, std::int32_t height, std::int32_t tile)
        : Width(width), Height(height), Tile(tile), Columns((width + tile - 1) / tile),
          Rows((height + tile - 1) / tile), Marked(std::size_t(Columns) * std::size_t(Rows), 0) {}

    // The tile's pixels within the frame.
    TRect Pixels(std::int32_t tx, std::int32_t ty) const {
        // The last column and row are cut at the frame: with 37 by 23 pixels and tiles of 16, tile
        // (2, 1) is (32, 16, 37, 23) and not (32, 16, 48, 32). A box that lies only in the part
        // cut off therefore meets no tile.
        return {tx * Tile, ty * Tile, std::min((tx + 1) * Tile, Width), std::min((ty + 1) * Tile, Height)};
    }
    static bool Meet(const TRect& a, const TRect& b) {
        // Right and bottom edges are exclusive, so boxes that only share an edge do not meet. An
        // empty or inverted box meets nothing: for 10 to 10 against 8 to 16 the test is 10 < 10.
        // Coordinates are compared and never subtracted, so INT_MIN and INT_MAX cannot overflow.
        return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
               std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
    }
    // Tries the box against every tile instead of working out a tile range, so it needs no
    // clipping or rounding that could share a mistake with the set under test.
    void Add(const TRect& box) {
        for (std::int32_t ty = 0; ty < Rows; ++ty)
            for (std::int32_t tx = 0; tx < Columns; ++tx)
                if (Meet(box, Pixels(tx, ty))) Marked[std::size_t(ty) * Columns + tx] = 1;
    }
    bool Touches(const TRect& box) const {
        for (std::int32_t ty = 0; ty < Rows; ++ty)
            for (std::int32_t tx = 0; tx < Columns; ++tx)
                if (Marked[std::size_t(ty) * Columns + tx] && Meet(box, Pixels(tx, ty))) return true;
        return false;
    }
    void Grow(std::int32_t across, std::int32_t down) {
        // The result goes to a second array, since tiles marked in place would be read again by
        // later ones: a mark in column 1 grown by one across would run on to the last column
        // instead of stopping at column 2.
        std::vector<char> grown(Marked.size(), 0);
        for (std::int32_t ty = 0; ty < Rows; ++ty)
            for (std::int32_t tx = 0; tx < Columns; ++tx)
                for (std::int32_t y = std::max(ty - down, 0); y <= std::min(ty + down, Rows - 1) && !grown[std::size_t(ty) * Columns + tx]; ++y)
                    for (std::int32_t x = std::max(tx - across, 0); x <= std::min(tx + across, Columns - 1); ++x)
                        if (Marked[std::size_t(y) * Columns + x]) {
                            grown[std::size_t(ty) * Columns + tx] = 1;
                            // This leaves only the loop over x; the loop over y then ends by its
                            // own condition, which looks at the flag just set.
                            break;
                        }
        Marked = grown;
    }
    void Intersect(const TTileModel& other) {
        // Flags are matched by index, so both models must have the same frame and tile size. Whole
        // tiles are kept or dropped, even where the boxes that marked them share no pixel.
        for (std::size_t i = 0; i < Marked.size(); ++i) Marked[i] = Marked[i] && other.Marked[i];
    }
    bool Empty() const { return std::find(Marked.begin(), Marked.end(), 1) == Marked.end(); }
    // The marked tiles' pixels' bounding box, as "left top right bottom".
    std::string Bounds() const {
        // With no tile marked this stays all zeros, so the set's Bounds must also give (0, 0, 0,
        // 0) when empty.
        TRect box{0, 0, 0, 0};
        bool any = false;
        for (std::int32_t ty = 0; ty < Rows; ++ty)
            for (std::int32_t tx = 0; tx < Columns; ++tx) {
                if (!Marked[std::size_t(ty) * Columns + tx]) continue;
                const TRect p = Pixels(tx, ty);
                // The first marked tile replaces the zero box rather than joining it; otherwise a
                // lone tile (16, 16, 32, 32) would give bounds starting at 0, 0.
                box = any ? TRect{std::min(box.Left, p.Left), std::min(box.Top, p.Top), std::max(box.Right, p.Right),
                                  std::max(box.Bottom, p.Bottom)}
                          : p;
                any = true;
            }
        return Text(box);
    }
    static std::string Text(const TRect& r) {
        return std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) + " " +
               std::to_string(r.Bottom);
    }
    // Pixel (x, y) lies in a marked tile (and not in one of except's).
    bool Holds(std::int32_t x, std::int32_t y, const TTileModel* except = nullptr) const {
        // There is no range check: x and y must lie within the frame, and except must have the
        // same grid, because one index serves both.
        const std::size_t i = std::size_t(y / Tile) * Columns + std::size_t(x / Tile);
        return Marked[i] && !(except && except->Marked[i]);
    }
};

// The runs cover exactly the model's pixels, each once, in banded order
// (top to bottom, left to right) and as long as they can be: no two runs of
// a band meet. Columns: the runs are the transpose's.
std::string RunsFault(const std::vector<TRect>& runs, const TTileModel& model, bool columns,
                      const TTileModel* except = nullptr) {
    // For columns the sides are exchanged: a frame 37 wide and 23 high is checked as 23 wide and
    // 37 high, and a run's Left and Right are then rows of the frame.
    const std::int32_t w = columns ? model.Height : model.Width, h = columns ? model.Width : model.Height;
    std::vector<int> covered(std::size_t(w) * std::size_t(h), 0);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TRect& r = runs[i];
        // This must come before the counting below, which uses the run's coordinates as indices
        // into covered.
        if (r.Left < 0 || r.Top < 0 || r.Right > w || r.Bottom > h || r.Left >= r.Right || r.Top >= r.Bottom)
            return "run " + std::to_string(i) + " leaves the frame or is empty";
        if (i > 0) {
            const TRect& p = runs[i - 1];
            const bool sameBand = p.Top == r.Top && p.Bottom == r.Bottom;
            // Within a band a gap is required, so (0, 0, 16, 16) followed by (16, 0, 32, 16) is a
            // fault: 16 < 16 fails, and the two should be one run. A new band may start right
            // where the last one ended, even with the same span.
            if (!(sameBand ? p.Right < r.Left : p.Bottom <= r.Top)) return "run " + std::to_string(i) + " out of order or joinable";
        }
        // Counts rather than flags, so that a pixel covered twice shows up as 2.
        for (std::int32_t y = r.Top; y < r.Bottom; ++y)
            for (std::int32_t x = r.Left; x < r.Right; ++x) ++covered[std::size_t(y) * w + x];
    }
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            // The model is not transposed, so for columns the run's pixel (x, y) is looked up as
            // the frame's (y, x).
            const bool want = columns ? model.Holds(y, x, except) : model.Holds(x, y, except);
            if (covered[std::size_t(y) * w + x] != (want ? 1 : 0))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") covered " +
                       std::to_string(covered[std::size_t(y) * w + x]) + " times";
        }
    return "";
}

// The boxes are all added first, then the set is grown once by Across and Down, counted in tiles.
struct TTileCase {
    const char* Name;
    std::int32_t Width, Height, Tile;
    std::vector<TRect> Boxes;
    std::int32_t Across, Down;
};

// Frames that tiles cut and ones they fit; boxes inside, on tile edges,
// reaching out of the frame, empty or inverted, at the 32-bit limits;
// growing along rows, columns, both, and past the frame.
const TTileCase Cases[] = {
    {"one box inside", 100, 60, 16, {{20, 20, 30, 25}}, 1, 1},
    {"a box ending on a tile edge", 64, 64, 16, {{0, 0, 16, 16}}, 0, 0},
    {"a box starting on a tile edge", 64, 64, 16, {{16, 16, 17, 17}}, 2, 0},
    {"frame cut by the tiles", 37, 23, 16, {{30, 20, 37, 23}, {0, 0, 1, 1}}, 0, 1},
    {"boxes reaching out of the frame", 50, 40, 8, {{-100, -5, 3, 2}, {45, 35, 1000, 1000}}, 1, 2},
    {"empty and inverted boxes", 50, 40, 8, {{10, 10, 10, 20}, {30, 30, 20, 20}}, 3, 3},
    {"boxes at the 32-bit limits", 50, 40, 8, {{INT_MIN, INT_MIN, INT_MAX, 1}}, 0, 0},
    {"boxes wholly outside", 50, 40, 8, {{60, 0, 70, 10}, {-20, -20, 0, 0}}, 1, 1},
    {"growing past every edge", 40, 40, 8, {{16, 16, 20, 20}}, 10, 10},
    {"growing along columns only", 80, 80, 16, {{0, 40, 5, 41}, {70, 0, 80, 3}}, 0, 2},
    {"one-pixel tiles", 9, 7, 1, {{2, 3, 4, 4}, {8, 6, 9, 7}}, 1, 0},
};

class TileSet : public ::testing::TestWithParam<TTileCase> {};

// Set and model go through the same calls and are compared after adding, growing and clearing.
TEST_P(TileSet, MarksTouchesGrowsAndRunsAsTheModel) {
    const TTileCase& c = GetParam();
    TTileSet set(c.Width, c.Height, c.Tile);
    TTileModel model(c.Width, c.Height, c.Tile);
    for (const TRect& b : c.Boxes) {
        set.Add(b);
        model.Add(b);
    }
    // Reused without being cleared, so Runs and ColumnRuns must replace what it holds; leftovers
    // would fail RunsFault.
    std::vector<TRect> runs;
    const auto check = [&](const char* when) {
        EXPECT_EQ(set.IsEmpty(), model.Empty()) << when;
        EXPECT_EQ(TTileModel::Text(set.Bounds()), model.Bounds()) << when;
        set.Runs(runs);
        EXPECT_EQ(RunsFault(runs, model, false), "") << when << ": rows";
        set.ColumnRuns(runs);
        EXPECT_EQ(RunsFault(runs, model, true), "") << when << ": columns";
        // Probes start and end outside the frame, where nothing may be touched. Being two pixels
        // wide, some straddle a tile edge: the one at x = 31 covers both sides of an edge at 32.
        for (std::int32_t y = -2; y < c.Height + 2; y += 3)
            for (std::int32_t x = -2; x < c.Width + 2; x += 3) {
                const TRect probe{x, y, x + 2, y + 1};
                // A failed ASSERT returns from the lambda only, so the test still goes on to the
                // next stage.
                ASSERT_EQ(set.Touches(probe), model.Touches(probe)) << when << ": probe at " << x << ", " << y;
            }
    };
    check("added");
    set.Grow(c.Across, c.Down);
    model.Grow(c.Across, c.Down);
    check("grown");
    set.Clear();
    model = TTileModel(c.Width, c.Height, c.Tile);
    check("cleared");
}

INSTANTIATE_TEST_SUITE_P(Cases, TileSet, ::testing::ValuesIn(Cases),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             // Test names may hold only letters, digits and underscores, so
                             // "one-pixel tiles" becomes one_pixel_tiles. Case names must still
                             // differ after this. The cast is needed because isalnum is undefined
                             // for negative char values.
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                             return name;
                         });

// Random boxes, grown in steps (by reaches of up to ten tiles), the runs of
// one set outside another (the ring of tiles a frame drawn in part puts
// back), and one set kept within another, then grown (which works within
// the set's bounds).
TEST(TileSetRandom, GrowingInStepsRunsOutsideAndIntersectingAnotherSetFollowTheModel) {
    // The fixed seed repeats the same rounds on each run, so the round number in a message is
    // enough to find a failure again.
    std::mt19937 rng(19);
    for (int round = 0; round < 60; ++round) {
        const std::int32_t w = 1 + std::int32_t(rng() % 120), h = 1 + std::int32_t(rng() % 90);
        // Tiles can be larger than the frame, which leaves a single cut tile.
        const std::int32_t tile = 1 + std::int32_t(rng() % 20);
        TTileSet inner(w, h, tile), outer(w, h, tile);
        TTileModel innerModel(w, h, tile), outerModel(w, h, tile);
        for (int i = 0, n = 1 + int(rng() % 5); i < n; ++i) {
            // Boxes start up to 10 pixels outside the frame on either side, and a width or height
            // of 0 makes some of them empty.
            const std::int32_t x = std::int32_t(rng() % (w + 20)) - 10, y = std::int32_t(rng() % (h + 20)) - 10;
            const TRect b{x, y, x + std::int32_t(rng() % 30), y + std::int32_t(rng() % 30)};
            inner.Add(b);
            innerModel.Add(b);
        }
        TTileSet other(w, h, tile);
        TTileModel otherModel(w, h, tile);
        // The count may be 0, which leaves other empty and makes the later intersection empty as
        // well.
        for (int i = 0, n = int(rng() % 4); i < n; ++i) {
            const std::int32_t x = std::int32_t(rng() % (w + 20)) - 10, y = std::int32_t(rng() % (h + 20)) - 10;
            const TRect b{x, y, x + std::int32_t(rng() % 40), y + std::int32_t(rng() % 40)};
            other.Add(b);
            otherModel.Add(b);
        }
        const std::int32_t a = std::int32_t(rng() % 10), d = std::int32_t(rng() % 3);
        inner.Grow(a, d);
        innerModel.Grow(a, d);
        // outer starts as a copy of the grown inner and grows further, so it contains inner and
        // their difference is the ring checked below.
        outer = inner;
        outerModel = innerModel;
        outer.Grow(1 + a);
        // The set's Grow with one argument must reach equally far across and down, hence the
        // repeated value for the model.
        outerModel.Grow(1 + a, 1 + a);
        std::vector<TRect> runs;
        outer.Runs(runs);
        ASSERT_EQ(RunsFault(runs, outerModel, false), "") << "round " << round;
        outer.Runs(runs, &inner);
        ASSERT_EQ(RunsFault(runs, outerModel, false, &innerModel), "") << "round " << round << ": ring";
        inner.ColumnRuns(runs);
        ASSERT_EQ(RunsFault(runs, innerModel, true), "") << "round " << round << ": columns";
        outer.Intersect(other);
        outerModel.Intersect(otherModel);
        ASSERT_EQ(outer.IsEmpty(), outerModel.Empty()) << "round " << round << ": intersected";
        ASSERT_EQ(TTileModel::Text(outer.Bounds()), outerModel.Bounds()) << "round " << round << ": intersected";
        outer.Runs(runs);
        ASSERT_EQ(RunsFault(runs, outerModel, false), "") << "round " << round << ": intersected";
        // The reaches differ so that exchanging across and down would show.
        outer.Grow(1, 2);
        outerModel.Grow(1, 2);
        outer.ColumnRuns(runs);
        ASSERT_EQ(RunsFault(runs, outerModel, true), "") << "round " << round << ": intersected, grown";
    }
}

}  // namespace
}  // namespace lumenface
