// The mirror of the frame buffer: a held tile is compared and put back
// from its copy, a tile named changed is copied in again, and only tiles
// not held yet are copied by Hold; in a frame whose edge tiles are cut.
#include "TileMirror.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumenface {
namespace {

constexpr std::int32_t W = 37, H = 21, Tile = 16;  // 3 x 2 tiles, the last column 5 wide, the last row 5 tall

struct TFrame {
    std::vector<std::uint32_t> Pixels;
    explicit TFrame(std::uint32_t seed) : Pixels(W * H) {
        for (std::size_t i = 0; i < Pixels.size(); ++i) Pixels[i] = static_cast<std::uint32_t>(i * 2654435761u + seed);
    }
    TPixelSurface Surface() { return {Pixels.data(), W, H, W}; }
    std::uint32_t& At(std::int32_t x, std::int32_t y) { return Pixels[static_cast<std::size_t>(y) * W + x]; }
};

struct TPoint2 {
    std::int32_t X, Y;
};

// The tiles marked in a set, as (column, row) indices in order.
std::vector<std::int32_t> MarkedTiles(const TTileSet& set) {
    std::vector<std::int32_t> tiles;
    for (std::int32_t row = 0; row * Tile < H; ++row)
        for (std::int32_t column = 0; column * Tile < W; ++column)
            if (set.Touches({column * Tile, row * Tile, column * Tile + 1, row * Tile + 1}))
                tiles.push_back(row * 10 + column);
    return tiles;
}

// Runs of the 3 x 2 tile grid: the top row, and the bottom row's last two.
const std::vector<TRect> Runs{{0, 0, 37, 16}, {16, 16, 37, 21}};

TEST(TileMirror, NamesTheHeldTilesThatChangedAndTakesTheirPixels) {
    struct TCase {
        std::vector<TPoint2> Changes;
        std::vector<std::int32_t> Named;  // row * 10 + column
    };
    const TCase cases[] = {
        {{}, {}},
        {{{0, 0}}, {0}},                       // a tile's first pixel
        {{{15, 15}}, {0}},                     // its last: last row, last column
        {{{36, 20}}, {12}},                    // the frame's last pixel, in a cut tile
        {{{32, 0}, {16, 20}}, {2, 11}},        // a cut tile's first pixel; a tile's last row
        {{{3, 17}}, {}},                       // a tile outside the runs
        {{{20, 3}, {20, 14}, {33, 19}}, {1, 12}},
    };
    for (const TCase& c : cases) {
        TFrame frame(7);
        TTileMirror mirror(W, H, Tile);
        mirror.Hold(frame.Surface(), Runs);
        EXPECT_EQ(mirror.HeldTiles(), 5);
        for (const TPoint2& p : c.Changes) frame.At(p.X, p.Y) ^= 0x00010000;
        TTileSet named(W, H, Tile);
        mirror.TakeChanges(frame.Surface(), Runs, named);
        EXPECT_EQ(MarkedTiles(named), c.Named) << c.Changes.size() << " changes";
        // Held and equal again: nothing more to name, and what is put back
        // is the frame as it was taken, not as it was first held.
        const TFrame taken = frame;
        TTileSet again(W, H, Tile);
        mirror.TakeChanges(frame.Surface(), Runs, again);
        EXPECT_TRUE(again.IsEmpty());
        TFrame scrambled(99);
        mirror.PutBack(scrambled.Surface(), Runs);
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x) {
                const bool held = y < Tile || x >= Tile;
                EXPECT_EQ(scrambled.At(x, y), held ? taken.Pixels[y * W + x] : TFrame(99).At(x, y))
                    << "pixel " << x << ", " << y << " after " << c.Changes.size() << " changes";
            }
    }
}

// Hold copies only what it does not hold: a tile held keeps the copy it
// took until Forget, and after Forget it takes the buffer as it is now.
TEST(TileMirror, HoldsEachTileOnceUntilForget) {
    TFrame frame(3);
    TTileMirror mirror(W, H, Tile);
    const std::vector<TRect> first{{0, 0, 16, 16}};
    mirror.Hold(frame.Surface(), first);
    const std::uint32_t before = frame.At(5, 5), beforeNext = frame.At(20, 5);
    frame.At(5, 5) += 1;
    frame.At(20, 5) += 1;
    mirror.Hold(frame.Surface(), std::vector<TRect>{{0, 0, 32, 16}});  // the first tile again, and the next
    EXPECT_EQ(mirror.HeldTiles(), 2);
    TFrame out(50);
    mirror.PutBack(out.Surface(), std::vector<TRect>{{0, 0, 32, 16}});
    EXPECT_EQ(out.At(5, 5), before);
    EXPECT_EQ(out.At(20, 5), beforeNext + 1);
    // Tiles not held are neither named nor put back.
    TTileSet named(W, H, Tile);
    mirror.TakeChanges(frame.Surface(), Runs, named);
    EXPECT_EQ(MarkedTiles(named), std::vector<std::int32_t>{0});
    TFrame untouched(50);
    mirror.PutBack(untouched.Surface(), std::vector<TRect>{{32, 0, 37, 16}});
    EXPECT_EQ(untouched.Pixels, TFrame(50).Pixels);

    mirror.Forget();
    EXPECT_EQ(mirror.HeldTiles(), 0);
    frame.At(5, 5) += 1;
    mirror.Hold(frame.Surface(), first);
    mirror.PutBack(out.Surface(), first);
    EXPECT_EQ(out.At(5, 5), before + 2);
}

}  // namespace
}  // namespace lumenface
