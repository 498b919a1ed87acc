#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "FX.h"
#include "GlowCache.h"
#include "Region.h"

namespace lumenface {
namespace {

// A lit box of the picture with the margins of its rows and columns sets.
struct TShape {
    TRect Box;
    std::uint32_t Pixel;
    std::int32_t RowMargin;
    std::int32_t ColumnMargin;
};

// A frame of shapes on black or on a fixed texture, and the two sets the
// glow blurs, as the renderer hands them over: the shapes' boxes grown by
// their margins, cut to the frame, in joined rectangles.
class TScene {
public:
    TScene(std::int32_t width, std::int32_t height, unsigned seed, bool textured)
        : Width(width), Height(height), Random(seed) {
        Ground.assign(std::size_t(width) * height, 0);
        if (textured)
            for (std::uint32_t& p : Ground) p = static_cast<std::uint32_t>(Random() & 0xFFFFFF);
        for (int i = 0; i < 5; ++i) Shapes.push_back(NewShape());
    }

    // One step of a run: most frames repeat the last, others move a shape a
    // little, put it out or light it, change only its sets, or swap it.
    void Step() {
        if (Shapes.empty()) {
            Shapes.push_back(NewShape());
            return;
        }
        TShape& s = Shapes[Random() % Shapes.size()];
        switch (Random() % 7) {
            case 0:
            case 1:
                break;
            case 2: {
                const std::int32_t dx = Pick(-3, 3), dy = Pick(-3, 3);
                s.Box = {s.Box.Left + dx, s.Box.Top + dy, s.Box.Right + dx, s.Box.Bottom + dy};
                break;
            }
            case 3:
                s.Pixel = s.Pixel == 0 ? Colour() : 0;
                break;  // the sets stay
            case 4:
                (Random() % 2 ? s.RowMargin : s.ColumnMargin) = Pick(0, 20);
                break;
            case 5:
                s = NewShape();
                break;
            default:
                Shapes.erase(Shapes.begin() + Random() % Shapes.size());
                break;
        }
    }

    std::vector<std::uint32_t> Picture() const {
        std::vector<std::uint32_t> pixels = Ground;
        for (const TShape& s : Shapes)
            for (std::int32_t y = std::max(s.Box.Top, 0); y < std::min(s.Box.Bottom, Height); ++y)
                for (std::int32_t x = std::max(s.Box.Left, 0); x < std::min(s.Box.Right, Width);
                     ++x)
                    pixels[std::size_t(y) * Width + x] = s.Pixel;
        return pixels;
    }

    std::vector<TRect> Rows() const {
        TRegion rows;
        for (const TShape& s : Shapes)
            rows.Union(TRegion::FromRect(s.Box.Left - s.RowMargin, s.Box.Top,
                                         s.Box.Right + s.RowMargin, s.Box.Bottom));
        rows.Intersect(TRegion::FromRect(0, 0, Width, Height));
        return rows.JoinedRects();
    }

    std::vector<TRect> Columns() const {
        TRegion columns;
        for (const TShape& s : Shapes) {
            const std::int32_t m = s.ColumnMargin;
            columns.Union(TRegion::FromRect(s.Box.Top - m, s.Box.Left - m, s.Box.Bottom + m,
                                            s.Box.Right + m));
        }
        columns.Intersect(TRegion::FromRect(0, 0, Height, Width));
        return columns.JoinedRects();
    }

private:
    std::int32_t Pick(std::int32_t lo, std::int32_t hi) {
        return lo + static_cast<std::int32_t>(Random() % unsigned(hi - lo + 1));
    }

    // Bright, or so dim that a wide window's sum divides down to nothing.
    std::uint32_t Colour() {
        const std::uint32_t mask = Random() % 3 == 0 ? 0x0F0F0F : 0xFFFFFF;
        return static_cast<std::uint32_t>(Random() & mask);
    }

    TShape NewShape() {
        const std::int32_t left = Pick(-10, Width), top = Pick(-10, Height);
        return {
            {left, top, left + Pick(1, 30), top + Pick(1, 30)}, Colour(), Pick(0, 20), Pick(0, 20)};
    }

    std::int32_t Width, Height;
    std::mt19937 Random;
    std::vector<std::uint32_t> Ground;
    std::vector<TShape> Shapes;
};

// Every frame of a run through the cache comes out as blurring it whole;
// sizes that are no multiple of the tile, radii below, at and above it.
TEST(GlowCacheTest, EveryFrameMatchesTheWholeBlur) {
    struct TCase {
        std::int32_t Width, Height, Radius;
    };
    const TCase cases[] = {{37, 29, 1},   {64, 48, 5}, {100, 70, 16}, {90, 61, 17},
                           {120, 90, 33}, {16, 16, 3}, {5, 130, 8}};
    unsigned seed = 500;
    for (const TCase& c : cases) {
        for (const bool textured : {false, true}) {
            ++seed;
            TScene scene(c.Width, c.Height, seed, textured);
            TGlowCache cache;
            for (int frame = 0; frame < 60; ++frame) {
                scene.Step();
                const std::vector<TRect> rows = scene.Rows(), columns = scene.Columns();
                std::vector<std::uint32_t> expected = scene.Picture(), actual = expected;
                BlurSpans({expected.data(), c.Width, c.Height, c.Width}, rows.data(),
                          static_cast<std::int32_t>(rows.size()), c.Radius, columns.data(),
                          static_cast<std::int32_t>(columns.size()), c.Radius);
                cache.Blur({actual.data(), c.Width, c.Height, c.Width}, rows, columns, c.Radius);
                ASSERT_EQ(actual, expected)
                    << c.Width << " x " << c.Height << " radius " << c.Radius
                    << (textured ? " textured" : "") << ", frame " << frame;
                if (frame == 40) cache.Reset();
            }
        }
    }
}

// A tile near the change whose input and output are black, but through
// which the row pass of the change's neighbours runs: a dim bar beside it
// leaves row sums there that the column pass divides down to nothing. The
// tile must come back black.
TEST(GlowCacheTest, RestoresBlackTilesThePartialBlurRanThrough) {
    constexpr std::int32_t side = 64, radius = 16;
    const std::vector<TRect> whole{{0, 0, side, side}};
    TGlowCache cache;
    for (int frame = 0; frame < 4; ++frame) {
        std::vector<std::uint32_t> expected(side * side, 0);
        const auto fill = [&](std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom, std::uint32_t pixel) {
            for (std::int32_t y = top; y < bottom; ++y)
                for (std::int32_t x = left; x < right; ++x) expected[y * side + x] = pixel;
        };
        fill(24, 40, 32, 42, 0x0F0F0F);                     // dim, two rows, left of tile (2, 2)
        if (frame % 2 == 0) fill(36, 4, 44, 10, 0xFFFFFF);  // blinks in tile (2, 0)
        std::vector<std::uint32_t> actual = expected;
        BlurSpans({expected.data(), side, side, side}, whole.data(), 1, radius, whole.data(), 1,
                  radius);
        cache.Blur({actual.data(), side, side, side}, whole, whole, radius);
        ASSERT_EQ(actual, expected) << "frame " << frame;
    }
}

// The same pixels under sets that change: one set, then the other, grows
// and shrinks around a lit box inside tiles that stay in reach.
TEST(GlowCacheTest, SeesTheSetsChangeUnderTheSamePixels) {
    constexpr std::int32_t side = 64, radius = 4;
    std::vector<std::uint32_t> picture(side * side, 0);
    for (std::int32_t y = 20; y < 28; ++y)
        for (std::int32_t x = 20; x < 28; ++x) picture[y * side + x] = 0xC08040;
    const auto widened = [](std::int32_t by) {
        return std::vector<TRect>{{20 - by, 20 - by, 28 + by, 28 + by}};  // square: its own transpose
    };
    const std::vector<TRect> whole{{0, 0, side, side}};
    for (const bool rowsChange : {true, false}) {
        TGlowCache cache;
        for (int frame = 0; frame < 4; ++frame) {
            const std::vector<TRect> changing = widened(frame % 2 == 0 ? 2 : 12);
            const std::vector<TRect>& rows = rowsChange ? changing : whole;
            const std::vector<TRect>& columns = rowsChange ? whole : changing;
            std::vector<std::uint32_t> expected = picture, actual = picture;
            BlurSpans({expected.data(), side, side, side}, rows.data(),
                      static_cast<std::int32_t>(rows.size()), radius, columns.data(),
                      static_cast<std::int32_t>(columns.size()), radius);
            cache.Blur({actual.data(), side, side, side}, rows, columns, radius);
            ASSERT_EQ(actual, expected) << (rowsChange ? "rows" : "columns") << ", frame " << frame;
        }
    }
}

// A frame buffer with a row stride wider than the frame: only the frame is
// read and written.
TEST(GlowCacheTest, KeepsToTheFrameOfAWiderBuffer) {
    constexpr std::int32_t width = 40, height = 24, stride = 56;
    TScene scene(width, height, 77, false);
    TGlowCache cache;
    for (int frame = 0; frame < 20; ++frame) {
        scene.Step();
        const std::vector<TRect> rows = scene.Rows(), columns = scene.Columns();
        const std::vector<std::uint32_t> picture = scene.Picture();
        std::vector<std::uint32_t> expected(std::size_t(stride) * height, 0xABCDEF);
        for (std::int32_t y = 0; y < height; ++y)
            std::copy_n(picture.begin() + y * width, width, expected.begin() + y * stride);
        std::vector<std::uint32_t> actual = expected;
        BlurSpans({expected.data(), width, height, stride}, rows.data(),
                  static_cast<std::int32_t>(rows.size()), 6, columns.data(),
                  static_cast<std::int32_t>(columns.size()), 6);
        cache.Blur({actual.data(), width, height, stride}, rows, columns, 6);
        ASSERT_EQ(actual, expected) << "frame " << frame;
    }
}

}  // namespace
}  // namespace lumenface
