// Where the frame buffer may be lit, tile by tile: a tile drops out only
// once it has been read black, what the frame changed is named only where
// something was lit before or after, and the blur's area reaches the
// radius beyond the lit tiles.
#include "LitTiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace lumenface {

static void PrintTo(const TRect& r, std::ostream* os) {
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

constexpr std::int32_t W = 64, H = 48, Tile = 16;  // 4 x 3 tiles

struct TFrame {
    std::vector<std::uint32_t> Pixels = std::vector<std::uint32_t>(W * H, 0);
    TPixelSurface Surface() { return {Pixels.data(), W, H, W}; }
    void Light(std::int32_t x, std::int32_t y, std::uint32_t value = 0x00102030) { Pixels[y * W + x] = value; }
};

std::vector<TRect> Boxes(const TDrawnArea& area) { return {area.Boxes().begin(), area.Boxes().end()}; }

std::vector<TRect> LitBoxes(const TLitTiles& lit) {
    TDrawnArea area;
    lit.LitInto(area);
    return Boxes(area);
}

std::vector<TRect> ChangedBoxes(const TLitTiles& lit) {
    TDrawnArea area;
    lit.ChangedInto(area);
    return Boxes(area);
}

TEST(AnyLit, FindsAnyNonZeroPixelInsideTheBoxOnly) {
    struct Case {
        std::int32_t X, Y;
        std::uint32_t Value;
        TRect Box;
        bool Lit;
    };
    const Case cases[] = {
        {5, 5, 0x00000001, {0, 0, 16, 16}, true},     // the faintest blue
        {15, 15, 0x00FF0000, {0, 0, 16, 16}, true},   // the last pixel
        {5, 5, 0xFF000000, {0, 0, 16, 16}, true},     // the top byte alone is not black
        {16, 5, 0x00FFFFFF, {0, 0, 16, 16}, false},   // just right of the box
        {5, 16, 0x00FFFFFF, {0, 0, 16, 16}, false},   // just below
        {63, 47, 0x00FFFFFF, {48, 32, 64, 48}, true},  // the frame's last pixel
        {0, 0, 0, {0, 0, 64, 48}, false},             // all black
        // Boxes of widths that leave pixels over after groups of four, not
        // starting on a group: the last pixel, and the pixels either side.
        {6, 2, 0x00000100, {1, 1, 7, 3}, true},
        {0, 1, 0x00FFFFFF, {1, 1, 7, 3}, false},
        {7, 2, 0x00FFFFFF, {1, 1, 7, 3}, false},
        {8, 2, 0x00FFFFFF, {1, 1, 8, 3}, false},
        {17, 0, 0x01000000, {1, 0, 18, 1}, true},
        {3, 0, 0x00000001, {3, 0, 4, 1}, true},
    };
    for (const Case& c : cases) {
        TFrame frame;
        frame.Light(c.X, c.Y, c.Value);
        EXPECT_EQ(AnyLit(frame.Surface(), c.Box), c.Lit) << c.X << ", " << c.Y << " in " << testing::PrintToString(c.Box);
    }
}

// Without a known start every tile is read: the set is then exactly the
// tiles that hold a lit pixel.
TEST(LitTiles, WithoutAKnownStartReadsEveryTile) {
    TFrame frame;
    frame.Light(20, 3);   // tile (1, 0)
    frame.Light(63, 47);  // tile (3, 2)
    TLitTiles lit(W, H, Tile);
    lit.Start(nullptr);
    EXPECT_EQ(std::vector<TRect>(lit.Runs().begin(), lit.Runs().end()),
              (std::vector<TRect>{{0, 0, 64, 16}, {0, 16, 64, 32}, {0, 32, 64, 48}}));
    lit.Settle(frame.Surface());
    EXPECT_EQ(LitBoxes(lit), (std::vector<TRect>{{16, 0, 32, 16}, {48, 32, 64, 48}}));
    EXPECT_TRUE(ChangedBoxes(lit).empty()) << "nothing was changed";
}

// Of the tiles a frame changed, those read black drop out; tiles it did not
// change keep what was known of them, lit or not, unread.
TEST(LitTiles, DropsChangedTilesReadBlackAndKeepsTheRest) {
    TFrame frame;
    TDrawnArea start;
    start.Add({0, 0, 32, 16});   // tiles (0, 0) and (1, 0)
    start.Add({48, 32, 64, 48});  // tile (3, 2), black and not changed
    TLitTiles lit(W, H, Tile);
    lit.Start(&start);
    frame.Light(3, 3);  // tile (0, 0) stays lit; (1, 0) faded out
    const std::vector<TRect> faded = {{0, 0, 32, 16}};
    lit.Changed(faded);
    lit.Settle(frame.Surface());
    EXPECT_EQ(LitBoxes(lit), (std::vector<TRect>{{0, 0, 16, 16}, {48, 32, 64, 48}}));
    // Both changed tiles were lit before.
    EXPECT_EQ(ChangedBoxes(lit), (std::vector<TRect>{{0, 0, 32, 16}}));
}

// Drawing marks its tiles lit before the blur asks; the blur's columns
// (x and y exchanged) light a tile that was black, which is read and kept;
// a changed tile black before and after is not named.
TEST(LitTiles, ReadsWhatTheDrawingAndTheBlurReachedAndNamesOnlyRealChanges) {
    TFrame frame;
    TDrawnArea start;
    TLitTiles lit(W, H, Tile);
    lit.Start(&start);
    EXPECT_TRUE(lit.Runs().empty());
    const std::vector<TRect> drawn = {{20, 20, 24, 24}};  // tile (1, 1)
    lit.Drew(drawn);
    lit.BlurArea(Tile);  // one tile of reach
    EXPECT_EQ(std::vector<TRect>(lit.BlurRows().begin(), lit.BlurRows().end()),
              (std::vector<TRect>{{0, 16, 48, 32}}));
    EXPECT_EQ(std::vector<TRect>(lit.BlurColumns().begin(), lit.BlurColumns().end()),
              (std::vector<TRect>{{0, 0, 48, 16}, {0, 16, 48, 32}, {0, 32, 48, 48}}));
    frame.Light(21, 21);
    frame.Light(21, 33);  // the blur's light in tile (1, 2)
    const std::vector<TRect> blurredColumns = {{0, 16, 48, 32}};  // columns 16..32, rows 0..48
    lit.ChangedColumns(blurredColumns);
    lit.Settle(frame.Surface());
    EXPECT_EQ(LitBoxes(lit), (std::vector<TRect>{{16, 16, 32, 48}}));
    EXPECT_EQ(ChangedBoxes(lit), (std::vector<TRect>{{16, 16, 32, 48}}));
}

// Every tile read is lit exactly when one of its pixels is, on frames whose
// width and height leave part tiles over: a few pixels lit at random (a
// tile's first row, its last, its last column, the frame's last pixel, as
// the draw falls), each tile held to its own pixels read one by one.
TEST(LitTiles, ReadsEveryTileAsItsOwnPixelsSay) {
    std::mt19937 random(23);
    for (int round = 0; round < 200; ++round) {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 150);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 90);
        const std::int32_t tile = 4 << (random() % 4);  // 4 to 32
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 0);
        for (std::uint32_t n = random() % 12; n > 0; --n) {
            const std::int32_t x = static_cast<std::int32_t>(random() % width);
            const std::int32_t y = static_cast<std::int32_t>(random() % height);
            pixels[static_cast<std::size_t>(y * width + x)] = 1u << (random() % 32);
        }
        TLitTiles lit(width, height, tile);
        lit.Start(nullptr);
        lit.Settle({pixels.data(), width, height, width});
        TTileSet expected(width, height, tile);
        for (std::int32_t top = 0; top < height; top += tile)
            for (std::int32_t left = 0; left < width; left += tile) {
                const TRect box{left, top, std::min(left + tile, width), std::min(top + tile, height)};
                bool any = false;
                for (std::int32_t y = box.Top; y < box.Bottom; ++y)
                    for (std::int32_t x = box.Left; x < box.Right; ++x)
                        any = any || pixels[static_cast<std::size_t>(y * width + x)] != 0;
                if (any) expected.Add(box);
            }
        std::vector<TRect> runs;
        expected.Runs(runs);
        ASSERT_EQ(std::vector<TRect>(lit.Runs().begin(), lit.Runs().end()), runs) << width << " x " << height << ", tiles of " << tile;
    }
}

}  // namespace
}  // namespace lumenface
