// FillPolygonWithin: inside its runs the pixels of the plain fill of the
// whole polygon over the whole surface, outside them none written; on run
// layouts that split rows, reach past the surface or leave gaps, and on
// random polygons within random tile runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "RasterReference.h"
#include "fill.h"
#include "rrAnalogClock.h"

namespace lumenface {
namespace {

using reference::TGuardedSurface;

constexpr std::int32_t Sub = 6;  // the faces' subpixel factor

bool Inside(const std::vector<TRect>& Runs, std::int32_t x, std::int32_t y) {
    return std::any_of(Runs.begin(), Runs.end(),
                       [&](const TRect& r) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; });
}

// FillPolygonWithin on S against the reference over the whole of a copy.
void ExpectSameWithin(TGuardedSurface& S, const std::vector<TRect>& Runs, const std::vector<TPoint>& P,
                      COLORREF Color, std::int32_t Factor, const std::string& What) {
    TGuardedSurface Whole = S, Before = S;
    reference::FillPolygon(Whole.Surface(), P.data(), std::int32_t(P.size()), Color, Factor);
    FillPolygonWithin(S.Surface(), Runs, P.data(), std::int32_t(P.size()), Color, Factor);
    ASSERT_TRUE(S.GuardIntact()) << What;
    for (std::int32_t y = 0; y < S.H; ++y)
        for (std::int32_t x = 0; x < S.W; ++x)
            ASSERT_EQ(S.At(x, y), Inside(Runs, x, y) ? Whole.At(x, y) : Before.At(x, y))
                << What << ": pixel (" << x << ", " << y << ")";
}

// Runs of `Width` columns every `Pitch` columns, in each band of 8 rows of a
// surface 30 rows high (the last band reaching below it).
std::vector<TRect> Combs(std::int32_t Width, std::int32_t Pitch, std::int32_t SurfaceWidth) {
    std::vector<TRect> Runs;
    for (std::int32_t y = 0; y < 30; y += 8)
        for (std::int32_t x = 0; x < SurfaceWidth; x += Pitch) Runs.push_back({x, y, x + Width, y + 8});
    return Runs;
}

struct TLayout {
    const char* Name;
    std::vector<TRect> Runs;  // on a surface of 40 x 30 pixels
};

const std::vector<TLayout>& Layouts() {
    static const std::vector<TLayout> L = {
        {"the whole surface", {{0, 0, 40, 30}}},
        {"each row split in three", [] {
             std::vector<TRect> r;
             for (std::int32_t y = 0; y < 30; y += 8)
                 for (const auto& [a, b] : {std::pair{0, 7}, {7, 20}, {21, 40}}) r.push_back({a, y, b, y + 8});
             return r;
         }()},
        {"one pixel wide and one pixel tall", {{13, 0, 14, 11}, {0, 11, 40, 12}, {13, 12, 14, 30}, {39, 12, 40, 30}}},
        {"past the surface's edges",
         {{-8, -8, 8, 8}, {32, -8, 48, 8}, {8, 8, 32, 24}, {-8, 24, 8, 40}, {32, 24, 48, 40}}},
        {"beside and outside the surface", {{40, 0, 60, 30}, {0, -10, 40, 0}, {0, 30, 40, 50}, {5, 5, 5, 20}}},
        {"one column in two", Combs(1, 2, 40)},
        {"many runs a band", Combs(3, 5, 40)},
        {"bands out of order, with gaps", {{0, 16, 40, 24}, {0, 0, 17, 8}, {17, 0, 40, 8}, {10, 24, 30, 30}}},
        {"tall runs side by side", {{0, 0, 20, 30}, {20, 0, 40, 30}}},
        {"the top band alone", {{0, 0, 40, 8}}},
    };
    return L;
}

struct TShape {
    const char* Name;
    std::vector<TPoint> Points;
    std::int32_t Factor;
};

// Shapes that take every path of the scan: a hand's two edges, a star's
// crossing ones, vertical ones that keep rows alike, factor 1, and the wide
// arithmetic of a large factor; reaching past the surface on every side.
std::vector<TShape> Shapes() {
    std::vector<TShape> s;
    s.push_back({"hand", HandPolygon(4, 27, 44, 4, 37.5, MinuteHandOutline.data(),
                                     std::int32_t(MinuteHandOutline.size()) - 1),
                 Sub});
    s.push_back({"star", {{20 * Sub, -3 * Sub}, {33 * Sub + 1, 33 * Sub}, {-4 * Sub, 9 * Sub + 2},
                          {45 * Sub, 10 * Sub}, {7 * Sub + 3, 34 * Sub}},
                 Sub});
    s.push_back({"rectilinear", {{3 * Sub, 2 * Sub + 1}, {3 * Sub, 27 * Sub}, {37 * Sub + 2, 27 * Sub},
                                 {37 * Sub + 2, 14 * Sub}, {22 * Sub, 14 * Sub}, {22 * Sub, 2 * Sub + 1}},
                 Sub});
    s.push_back({"factor 1", {{-3, 4}, {41, -2}, {30, 33}, {2, 20}}, 1});
    s.push_back({"factor 1001", {{-3003, 1500}, {30000, -900}, {42000, 31000}, {12345, 25000}}, 1001});
    return s;
}

TEST(FillPolygonWithin, EachLayoutGivesThePlainFillInsideItsRunsOnly) {
    for (const TLayout& L : Layouts())
        for (const TShape& P : Shapes()) {
            TGuardedSurface S(40, 30, 20);
            ExpectSameWithin(S, L.Runs, P.Points, RGB(250, 120, 30), P.Factor, std::string(L.Name) + ", " + P.Name);
            if (HasFatalFailure()) return;
        }
}

// The pixels drawn once within one layout and then within the runs the
// first left out are those of one fill over all of them: no run blends
// twice, none is missed.
TEST(FillPolygonWithin, TwoLayoutsThatTileTheSurfaceGiveOneWholeFill) {
    const std::vector<TRect> Left = Combs(3, 5, 40);
    std::vector<TRect> Rest;
    for (std::int32_t y = 0; y < 30; y += 8)
        for (std::int32_t x = 3; x < 40; x += 5) Rest.push_back({x, y, x + 2, y + 8});
    for (const TShape& P : Shapes()) {
        TGuardedSurface S(40, 30, 20);
        TGuardedSurface Whole = S;
        const auto n = std::int32_t(P.Points.size());
        FillPolygonWithin(S.Surface(), Left, P.Points.data(), n, RGB(10, 200, 90), P.Factor);
        FillPolygonWithin(S.Surface(), Rest, P.Points.data(), n, RGB(10, 200, 90), P.Factor);
        reference::FillPolygon(Whole.Surface(), P.Points.data(), n, RGB(10, 200, 90), P.Factor);
        ASSERT_TRUE(S.GuardIntact()) << P.Name;
        ASSERT_EQ(S.Pixels(), Whole.Pixels()) << P.Name;
    }
}

// Random polygons within the runs of random tile sets (a banded list, as
// the frame plan gives them, or the same runs bottom band first), tiles of
// 1 to 9 pixels.
TEST(FillPolygonWithin, RandomPolygonsWithinRandomTileRunsMatchTheReference) {
    std::mt19937 Rng(9151);
    for (int Trial = 0; Trial < 6000; ++Trial) {
        const std::int32_t F = Trial % 5 == 0 ? std::int32_t(1 + Rng() % 70) : Trial % 13 == 0 ? 1000 + Trial : Sub;
        const std::int32_t W = 1 + std::int32_t(Rng() % 40), H = 1 + std::int32_t(Rng() % 30);
        const std::int32_t Tile = 1 + std::int32_t(Rng() % 9);
        const std::uint32_t Density = 1 + Rng() % 4;  // of 4 tiles
        std::vector<TRect> Runs;
        for (std::int32_t y = 0; y < H; y += Tile) {
            for (std::int32_t x = 0; x < W; x += Tile) {
                if (Rng() % 4 >= Density) continue;
                if (!Runs.empty() && Runs.back().Top == y && Runs.back().Right == x)
                    Runs.back().Right = x + Tile;
                else
                    Runs.push_back({x, y, x + Tile, y + Tile});
            }
        }
        if (Trial % 3 == 0) std::reverse(Runs.begin(), Runs.end());
        std::vector<TPoint> P(2 + Rng() % 9);
        for (auto& p : P)
            p = {std::int32_t(Rng() % std::uint32_t((W + 4) * F)) - 2 * F,
                 std::int32_t(Rng() % std::uint32_t((H + 4) * F)) - 2 * F};
        TGuardedSurface S(W, H, Tile + 1);
        if (Trial % 7 == 0) S.Fill(0);
        ExpectSameWithin(S, Runs, P, Rng() & 0xFFFFFF, F, "trial " + std::to_string(Trial));
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace lumenface
