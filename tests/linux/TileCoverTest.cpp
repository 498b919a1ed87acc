// The parts of the image a frame puts for its changed boxes: every pixel of
// the boxes inside the image, only tiles the boxes touch, no pixel twice.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TileCover.h"

namespace lumenface {
namespace {

constexpr std::int32_t T = TTileCover::TileSize;

// Boxes and parts are painted into per-pixel maps by brute force and compared. A part may hold
// pixels no box covers, as long as a box touches their tile.
TEST(TileCover, PartsHoldTheBoxesInTouchedTilesOnceEach) {
    // A fixed seed gives the same boxes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // T x T is an image of exactly one tile and 1 x 1 one smaller than a tile, where the rounding
    // of tile counts shows.
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{300, 200}, std::pair{T, T}, std::pair{1, 1}}) {
        TTileCover cover(w, h);
        for (int round = 0; round < 40; ++round) {
            std::vector<TRect> boxes;
            const int count = static_cast<int>(rng() % 300);
            for (int i = 0; i < count; ++i) {
                // Some partly or wholly outside the image, some empty.
                const std::int32_t x = static_cast<std::int32_t>(rng() % (w + 40)) - 20;
                const std::int32_t y = static_cast<std::int32_t>(rng() % (h + 40)) - 20;
                // In each fourth round a box may be nearly as wide as the image, so it spans many
                // tiles. A remainder of 0 makes an empty box; with w = 1 those rounds hold nothing
                // else.
                const std::int32_t bw = static_cast<std::int32_t>(rng() % (round % 4 == 0 ? w : 30));
                const std::int32_t bh = static_cast<std::int32_t>(rng() % 30);
                boxes.push_back({x, y, x + bw, y + bh});
            }
            std::vector<int> inBoxes(static_cast<std::size_t>(w) * h, 0), inParts(inBoxes.size(), 0);
            // The counts round up, so a partial tile at the right or bottom edge has its own
            // entry.
            std::vector<bool> tileTouched(static_cast<std::size_t>((w + T - 1) / T) * ((h + T - 1) / T), false);
            const std::int32_t columns = (w + T - 1) / T;
            for (const TRect& b : boxes) {
                // Clipping comes first because the raw corners may be negative or past the image,
                // which would index outside both maps.
                const TRect r = Intersection(b, {0, 0, w, h});
                for (std::int32_t py = r.Top; py < r.Bottom; ++py)
                    for (std::int32_t px = r.Left; px < r.Right; ++px) {
                        inBoxes[static_cast<std::size_t>(py) * w + px] = 1;
                        tileTouched[static_cast<std::size_t>(py / T) * columns + px / T] = true;
                    }
            }
            for (const TRect& p : cover.Cover(boxes)) {
                // This stands before the loops because a failed ASSERT leaves the test, so a bad
                // part is never used to index the maps.
                ASSERT_TRUE(p.Left >= 0 && p.Top >= 0 && p.Right <= w && p.Bottom <= h && p.Left < p.Right &&
                            p.Top < p.Bottom)
                    << p.Left << "," << p.Top << "," << p.Right << "," << p.Bottom;
                for (std::int32_t py = p.Top; py < p.Bottom; ++py)
                    for (std::int32_t px = p.Left; px < p.Right; ++px) {
                        // Parts are counted while boxes are only flagged: boxes may overlap each
                        // other, parts may not.
                        ++inParts[static_cast<std::size_t>(py) * w + px];
                        ASSERT_TRUE(tileTouched[static_cast<std::size_t>(py / T) * columns + px / T])
                            << "(" << px << ", " << py << ") lies in a tile no box touches";
                    }
            }
            for (std::size_t i = 0; i < inBoxes.size(); ++i) {
                ASSERT_LE(inParts[i], 1) << "pixel " << i << " put twice";
                ASSERT_TRUE(!inBoxes[i] || inParts[i]) << w << "x" << h << ": pixel (" << i % w << ", " << i / w
                                                       << ") of a box not put";
            }
        }
    }
}

TEST(TileCover, RunsOfTheSameSpanJoinDownwards) {
    TTileCover cover(1920, 1080);
    EXPECT_TRUE(cover.Cover({}).empty());
    // A box larger than the image on all sides touches each tile, so the equal rows join into one
    // part, cut to the image's edges.
    const std::vector<TRect> whole{{-5, -5, 3000, 3000}};
    const auto all = cover.Cover(whole);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], (TRect{0, 0, 1920, 1080}));
    // A column of boxes two tiles tall, then one beside the lower of them.
    const std::vector<TRect> boxes{{10, 10, 20, 20}, {10, T + 10, 20, T + 20}, {T + 5, T + 5, T + 6, T + 6}};
    // In the upper row only tile column 0 is touched, a span of 0 to T. In the lower row the
    // second box touches column 0 and the third column 1, a span of 0 to 2T. The spans differ, so
    // the rows stay two parts.
    const auto parts = cover.Cover(boxes);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], (TRect{0, 0, T, T}));
    EXPECT_EQ(parts[1], (TRect{0, T, 2 * T, 2 * T}));
}

}  // namespace
}  // namespace lumenface
