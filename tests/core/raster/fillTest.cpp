// FillPolygon: the worked cases, clipping, and random polygons against the
// plain reference.
#include "fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "RasterReference.h"
#include "rr7segClock.h"
#include "rrAnalogClock.h"

namespace lumenface {
namespace {

using reference::TGuardedSurface;

constexpr std::int32_t Sub = 6;  // the faces' subpixel factor
constexpr COLORREF White = RGB(255, 255, 255);

std::vector<TPoint> Scaled(std::vector<TPoint> p, std::int32_t f) {
    for (auto& q : p) q = {q.X * f, q.Y * f};
    return p;
}

// Runs FillPolygon and the reference on copies of the same surface and
// expects identical pixels and an untouched guard band.
void ExpectSameAsReference(TGuardedSurface& S, const std::vector<TPoint>& P, COLORREF Color,
                           std::int32_t Factor, const char* What) {
    TGuardedSurface R = S;
    FillPolygon(S.Surface(), P.data(), std::int32_t(P.size()), Color, Factor);
    reference::FillPolygon(R.Surface(), P.data(), std::int32_t(P.size()), Color, Factor);
    ASSERT_TRUE(S.GuardIntact()) << What;
    const auto a = S.Pixels(), b = R.Pixels();
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << What << ": pixel (" << i % std::size_t(S.W) << ", "
                              << i / std::size_t(S.W) << ")";
}

TEST(FillPolygon, SquareOfFourPixelsTakesTheColourAndRewritesOnlyTheTouchedRange) {
    TGuardedSurface S(6, 5);
    S.Snapshot();
    const auto Before = S.Pixels();
    const std::vector<TPoint> Square{{6, 6}, {18, 6}, {18, 18}, {6, 18}};
    const COLORREF Color = RGB(10, 200, 30);
    FillPolygon(S.Surface(), Square.data(), 4, Color, Sub);
    EXPECT_TRUE(S.GuardIntact());
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 6; ++x) {
            const std::uint32_t old = Before[std::size_t(y * 6 + x)];
            const bool inside = (x == 1 || x == 2) && (y == 1 || y == 2);
            const bool column3 = x == 3 && (y == 1 || y == 2);
            const std::uint32_t want = inside ? 0x000AC81Eu : column3 ? (old & 0x00FFFFFFu) : old;
            EXPECT_EQ(S.At(x, y), want) << x << ", " << y;
        }
}

TEST(FillPolygon, PureRedLandsInBits16To23) {
    TGuardedSurface S(4, 4);
    S.Fill(0xFF123456u);
    const auto P = Scaled({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, Sub);
    FillPolygon(S.Surface(), P.data(), 4, RGB(255, 0, 0), Sub);
    EXPECT_EQ(S.At(1, 1), 0x00FF0000u);
    EXPECT_EQ(S.At(3, 3), 0x00FF0000u);
}

// Half of a pixel's 36 cells: the left three columns of cells on all six subrows.
TEST(FillPolygon, HalfCoveredPixelTruncatesTowardItsOldValue) {
    const std::vector<TPoint> Half{{6, 6}, {9, 6}, {9, 12}, {6, 12}};
    struct Case {
        std::uint32_t Pixel;
        COLORREF Color;
        std::uint32_t Want;
    } const Cases[] = {
        {0x00000000u, White, 0x007F7F7Fu},       // 255 * 4608 / 9216 = 127
        {0x00FFFFFFu, RGB(0, 0, 0), 0x00808080u},  // 255 - 127
    };
    for (const auto& c : Cases) {
        TGuardedSurface S(3, 3);
        S.Fill(c.Pixel);
        FillPolygon(S.Surface(), Half.data(), 4, c.Color, Sub);
        EXPECT_EQ(S.At(1, 1), c.Want);
        EXPECT_EQ(S.At(0, 1), c.Pixel);
        EXPECT_EQ(S.At(1, 0), c.Pixel);
    }
}

TEST(FillPolygon, DegeneratePolygonsDrawNothing) {
    const std::vector<std::vector<TPoint>> Cases{
        {{12, 0}, {12, 30}},                  // two points, differing in y
        {{0, 6}, {30, 6}, {12, 6}},           // all on one subrow
        {{6, 0}, {6, 30}, {6, 12}},           // edges pair up at equal x
        {{5, 5}},                             // one point
        {},                                   // none
    };
    for (const auto& P : Cases) {
        TGuardedSurface S(8, 8);
        S.Snapshot();
        FillPolygon(S.Surface(), P.data(), std::int32_t(P.size()), White, Sub);
        EXPECT_TRUE(S.GuardIntact());
        TGuardedSurface Fresh(8, 8);
        EXPECT_EQ(S.Pixels(), Fresh.Pixels()) << P.size() << " points";
    }
}

TEST(FillPolygon, FactorBelowOneOrCountBelowTwoDrawsNothing) {
    const auto P = Scaled({{0, 0}, {8, 0}, {8, 8}, {0, 8}}, Sub);
    for (std::int32_t Factor : {0, -1, -6, std::numeric_limits<std::int32_t>::min()}) {
        TGuardedSurface S(8, 8), Fresh(8, 8);
        FillPolygon(S.Surface(), P.data(), 4, White, Factor);
        EXPECT_EQ(S.Pixels(), Fresh.Pixels()) << Factor;
    }
    for (std::int32_t Count : {1, 0, -5}) {
        TGuardedSurface S(8, 8), Fresh(8, 8);
        FillPolygon(S.Surface(), P.data(), Count, White, Sub);
        EXPECT_EQ(S.Pixels(), Fresh.Pixels()) << Count;
    }
}

TEST(FillPolygon, StarLeavesItsInnerPentagonUnfilled) {
    // Five points of a star in star order (every second vertex of a pentagon).
    const std::vector<TPoint> Star = Scaled({{20, 0}, {32, 38}, {1, 14}, {39, 14}, {8, 38}}, Sub);
    TGuardedSurface S(40, 40);
    S.Fill(0);
    FillPolygon(S.Surface(), Star.data(), 5, White, Sub);
    EXPECT_EQ(S.At(20, 22), 0u) << "centre of the pentagon";
    EXPECT_EQ(S.At(20, 8), 0x00FFFFFFu) << "top arm";
    EXPECT_EQ(S.At(6, 15), 0x00FFFFFFu) << "left arm";
    EXPECT_EQ(S.At(33, 15), 0x00FFFFFFu) << "right arm";
    ExpectSameAsReference(S, Star, RGB(0, 0, 255), Sub, "star over itself");
}

// A surface that is a window onto a taller one gives the same pixels.
TEST(FillPolygon, AboveTheSurfaceEdgesAdvanceThroughHiddenSubrows) {
    const std::vector<TPoint> Tall{{7, 3}, {70, 40}, {45, 200}, {2, 130}};
    const std::int32_t Hidden = 9;  // pixel rows cut off at the top
    TGuardedSurface Big(16, 40), Small(16, 40 - Hidden);
    Big.Fill(0);
    Small.Fill(0);
    FillPolygon(Big.Surface(), Tall.data(), 4, White, Sub);
    std::vector<TPoint> Shifted = Tall;
    for (auto& p : Shifted) p.Y -= Hidden * Sub;
    FillPolygon(Small.Surface(), Shifted.data(), 4, White, Sub);
    EXPECT_TRUE(Small.GuardIntact());
    for (std::int32_t y = 0; y < Small.H; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(Small.At(x, y), Big.At(x, y + Hidden)) << x << ", " << y;
}

TEST(FillPolygon, BelowTheSurfaceDrawsDownToTheLastRowOnly) {
    TGuardedSurface S(10, 10);
    S.Fill(0);
    const auto P = Scaled({{1, 5}, {9, 5}, {9, 50}, {1, 50}}, Sub);
    FillPolygon(S.Surface(), P.data(), 4, White, Sub);
    EXPECT_TRUE(S.GuardIntact());
    EXPECT_EQ(S.At(4, 9), 0x00FFFFFFu);
    EXPECT_EQ(S.At(4, 4), 0u);
}

TEST(FillPolygon, WhollyAboveOrBelowChangesNothing) {
    const std::vector<std::vector<TPoint>> Cases{
        Scaled({{1, 10}, {5, 10}, {5, 12}, {1, 12}}, Sub),  // starts at Height * Factor
        Scaled({{1, -9}, {5, -9}, {5, 0}, {1, 0}}, Sub),    // ends at subrow 0
        {{6, -100000}, {30, -100000}, {30, -1}},
    };
    for (const auto& P : Cases) {
        TGuardedSurface S(10, 10), Fresh(10, 10);
        FillPolygon(S.Surface(), P.data(), std::int32_t(P.size()), White, Sub);
        EXPECT_EQ(S.Pixels(), Fresh.Pixels());
    }
}

TEST(FillPolygon, LastSubrowInsideAPixelRowStillWritesItsCoverage) {
    TGuardedSurface S(4, 4);
    S.Fill(0);
    // Two subrows of pixel row 1, full width of pixel 1: 12 of 36 cells.
    const std::vector<TPoint> P{{6, 6}, {12, 6}, {12, 8}, {6, 8}};
    FillPolygon(S.Surface(), P.data(), 4, White, Sub);
    EXPECT_EQ(S.At(1, 1), 0x00555555u);  // 255 * 12 / 36 = 85
}

TEST(FillPolygon, FactorOneIsAliased) {
    TGuardedSurface S(12, 12);
    S.Fill(0x11223344u);
    const std::vector<TPoint> P{{1, 1}, {11, 3}, {6, 11}};
    FillPolygon(S.Surface(), P.data(), 3, White, 1);
    for (std::uint32_t v : S.Pixels())
        EXPECT_TRUE(v == 0x00FFFFFFu || v == 0x00223344u || v == 0x11223344u) << std::hex << v;
    EXPECT_EQ(S.At(6, 5), 0x00FFFFFFu);
}

TEST(FillPolygon, SecondCallBlendsOverTheFirst) {
    TGuardedSurface S(3, 3);
    S.Fill(0);
    const std::vector<TPoint> Half{{6, 6}, {9, 6}, {9, 12}, {6, 12}};
    FillPolygon(S.Surface(), Half.data(), 4, White, Sub);
    FillPolygon(S.Surface(), Half.data(), 4, White, Sub);
    EXPECT_EQ(S.At(1, 1), 0x00BFBFBFu);  // 127 + 128 * 18 / 36 = 191
}

// Edges of every slope against the two stepping rules: the rightward edge
// runs one subpixel left on subrows where its exact x is whole.
TEST(FillPolygon, SteppingMatchesTheReferenceOnEverySlope) {
    for (std::int32_t dx = -40; dx <= 40; ++dx)
        for (std::int32_t dy : {1, 2, 3, 5, 6, 7, 12, 13, 36}) {
            TGuardedSurface S(24, 8);
            const std::vector<TPoint> P{{60, 3}, {60 + dx, 3 + dy}, {100, 3 + dy}, {100, 3}};
            ExpectSameAsReference(S, P, RGB(200, 100, 50), Sub, "slope");
            if (HasFatalFailure()) return;
        }
}

// Polygons reaching past the left and right edges give, inside the surface,
// what the same polygon gives on a surface wide enough to hold it.
TEST(FillPolygon, ClipsColumnsLikeAWiderSurface) {
    std::mt19937 Rng(20240611);
    const std::int32_t W = 20, H = 12, Margin = 30;
    for (int Trial = 0; Trial < 300; ++Trial) {
        std::vector<TPoint> P(3 + Rng() % 6);
        for (auto& p : P)
            p = {std::int32_t(Rng() % std::uint32_t((W + 2 * Margin) * Sub)) - Margin * Sub,
                 std::int32_t(Rng() % std::uint32_t((H + 4) * Sub)) - 2 * Sub};
        const COLORREF Color = Rng() & 0xFFFFFF;
        TGuardedSurface Narrow(W, H), Wide(W + 2 * Margin, H);
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x) Wide.At(x + Margin, y) = Narrow.At(x, y);
        FillPolygon(Narrow.Surface(), P.data(), std::int32_t(P.size()), Color, Sub);
        std::vector<TPoint> Q = P;
        for (auto& q : Q) q.X += Margin * Sub;
        FillPolygon(Wide.Surface(), Q.data(), std::int32_t(Q.size()), Color, Sub);
        ASSERT_TRUE(Narrow.GuardIntact()) << Trial;
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x)
                ASSERT_EQ(Narrow.At(x, y), Wide.At(x + Margin, y)) << Trial << ": " << x << ", " << y;
    }
}

TEST(FillPolygon, ExtremeCoordinatesStayInsideTheSurface) {
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    {
        // The whole plane: every pixel takes the colour.
        TGuardedSurface S(9, 7);
        const std::vector<TPoint> P{{Min, Min}, {Max, Min}, {Max, Max}, {Min, Max}};
        FillPolygon(S.Surface(), P.data(), 4, RGB(1, 2, 3), Sub);
        EXPECT_TRUE(S.GuardIntact());
        for (std::uint32_t v : S.Pixels()) EXPECT_EQ(v, 0x00010203u);
    }
    {
        // A half-plane cut by the diagonal x = y through huge far points:
        // matches the same cut made with nearby points.
        TGuardedSurface A(9, 9), B(9, 9);
        const std::vector<TPoint> Far{{Min / 2, Min / 2}, {Max / 2, Max / 2}, {Min / 2, Max / 2}};
        const std::vector<TPoint> Near{{-600, -600}, {600, 600}, {-600, 600}};
        FillPolygon(A.Surface(), Far.data(), 3, White, Sub);
        FillPolygon(B.Surface(), Near.data(), 3, White, Sub);
        EXPECT_TRUE(A.GuardIntact());
        EXPECT_EQ(A.Pixels(), B.Pixels());
    }
    std::mt19937 Rng(7);
    const std::int32_t Extremes[] = {Min, Min + 1, -1, 0, 1, Max - 1, Max, Min / 3, Max / 7};
    for (int Trial = 0; Trial < 400; ++Trial) {
        TGuardedSurface S(11, 6);
        std::vector<TPoint> P(2 + Rng() % 5);
        for (auto& p : P)
            p = {Rng() % 2 ? Extremes[Rng() % 9] : std::int32_t(Rng() % 80) - 10,
                 Rng() % 2 ? Extremes[Rng() % 9] : std::int32_t(Rng() % 50) - 10};
        const std::int32_t Factor = Trial % 3 == 0 ? 1 : Trial % 3 == 1 ? Sub : 1000 + Trial;
        FillPolygon(S.Surface(), P.data(), std::int32_t(P.size()), Rng() & 0xFFFFFF, Factor);
        ASSERT_TRUE(S.GuardIntact()) << Trial;
    }
}

// Random polygons against the reference. Coordinates lean on the places
// where rules change: pixel borders, the surface's edges, just outside.
TEST(FillPolygon, RandomPolygonsMatchTheReference) {
    std::mt19937 Rng(31337);
    for (int Trial = 0; Trial < 20000; ++Trial) {
        const std::int32_t F = Trial % 5 == 0 ? std::int32_t(1 + Rng() % 70) : Sub;
        const std::int32_t W = 1 + std::int32_t(Rng() % 23), H = 1 + std::int32_t(Rng() % 17);
        auto Coord = [&](std::int32_t Extent) -> std::int32_t {
            const std::int32_t E = Extent * F;
            switch (Rng() % 6) {
                case 0: return std::int32_t(Rng() % std::uint32_t(E + 1));
                case 1: return std::int32_t(Rng() % std::uint32_t(Extent + 1)) * F +
                               std::int32_t(Rng() % 3) - 1;
                case 2: { const std::int32_t v[] = {-1, 0, 1, E - 1, E, E + 1, F - 1, F};
                          return v[Rng() % 8]; }
                case 3: return std::int32_t(Rng() % std::uint32_t(3 * E + 1)) - E;
                default: return std::int32_t(Rng() % std::uint32_t(E + 2 * F)) - F;
            }
        };
        std::vector<TPoint> P(2 + Rng() % 9);
        for (auto& p : P) p = {Coord(W), Coord(H)};
        TGuardedSurface S(W, H, 4);
        if (Trial % 7 == 0) S.Fill(0);
        const COLORREF Color = Trial % 11 == 0 ? White : (Rng() & 0xFFFFFF);
        ExpectSameAsReference(S, P, Color, F, "random polygon");
        if (HasFatalFailure()) {
            ADD_FAILURE() << "trial " << Trial << " F " << F << " W " << W << " H " << H;
            return;
        }
    }
}

// Larger shapes against the reference, for the ways a whole pixel row can
// be built at once or not: many edges crossing inside rows, rectilinear
// outlines whose vertical edges keep rows alike over many rows, and thin
// slanted slivers whose edges run close together and meet at tips. Factors
// on both sides of 16, the largest the vector blend takes.
TEST(FillPolygon, LargeShapesMatchTheReference) {
    std::mt19937 Rng(4242);
    const std::int32_t Factors[] = {6, 6, 6, 1, 2, 16, 17, 64};
    for (int Trial = 0; Trial < 600; ++Trial) {
        const std::int32_t F = Factors[Trial % 8];
        const std::int32_t W = 40 + std::int32_t(Rng() % 140), H = 20 + std::int32_t(Rng() % 50);
        auto Uniform = [&](std::int32_t Lo, std::int32_t Hi) {
            return Lo + std::int32_t(Rng() % std::uint32_t(Hi - Lo + 1));
        };
        std::vector<TPoint> P;
        const char* Kind = "";
        switch (Trial % 3) {
            case 0: {  // many random points: edges cross inside rows
                Kind = "many edges";
                P.resize(std::size_t(Uniform(8, 60)));
                for (auto& p : P) p = {Uniform(-F, (W + 1) * F), Uniform(-2 * F, (H + 2) * F)};
                break;
            }
            case 1: {  // rectilinear staircase: vertical edges, alike rows
                Kind = "rectilinear";
                const std::int32_t Steps = Uniform(1, 6);
                std::int32_t x = Uniform(0, W * F / 4), y = Uniform(-F, H * F / 3);
                std::vector<TPoint> Down, Up;
                for (std::int32_t k = 0; k < Steps; ++k) {
                    const std::int32_t x2 = std::min(x + Uniform(1, 5 * F), W * F);
                    const std::int32_t y2 = y + Uniform(1, 8 * F);
                    Down.push_back({x, y});
                    Down.push_back({x, y2});
                    Up.push_back({x2, y});
                    Up.push_back({x2, y2});
                    x = std::min(x + Uniform(0, 3 * F), W * F - 1);
                    y = y2;
                }
                P = Down;
                P.insert(P.end(), Up.rbegin(), Up.rend());
                break;
            }
            default: {  // a thin slanted sliver with a pointed end
                Kind = "sliver";
                const double a = double(Rng() % 3600) / 3600 * 6.283185307179586;
                const double L = (10 + Rng() % 60) * F, w = (1 + Rng() % 40) * F / 10.0;
                const double cx = Uniform(0, W * F), cy = Uniform(0, H * F);
                const double c = std::cos(a), sn = std::sin(a);
                auto At = [&](double along, double across) {
                    return TPoint{std::int32_t(std::lround(cx + c * along - sn * across)),
                                  std::int32_t(std::lround(cy + sn * along + c * across))};
                };
                P = {At(0, -w), At(0.8 * L, -w), At(L, 0), At(0.8 * L, w), At(0, w)};
                break;
            }
        }
        TGuardedSurface S(W, H, 4);
        if (Trial % 5 == 0) S.Fill(0);
        const COLORREF Color = Trial % 7 == 0 ? White : (Rng() & 0xFFFFFF);
        ExpectSameAsReference(S, P, Color, F, Kind);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "trial " << Trial << " F " << F << " W " << W << " H " << H;
            return;
        }
    }
}

// The faces' own shapes against the reference: segments of every kind and
// slant, hands of every angle and the three outlines, at subpixel offsets and
// sizes from a few pixels to beyond the surface, many reaching past its
// sides (full stretches cut at either edge), and wide slanted bands whose
// both edges lie outside the surface on some rows. Their rows have two
// edges that stay in one or two columns or cross many, or meet at a tip.
TEST(FillPolygon, FaceShapesMatchTheReference) {
    std::mt19937 Rng(8088);
    auto Uniform = [&](std::int32_t Lo, std::int32_t Hi) {
        return Lo + std::int32_t(Rng() % std::uint32_t(Hi - Lo + 1));
    };
    const THandStation* Outlines[] = {HourHandOutline.data(), MinuteHandOutline.data(),
                                      SecondHandOutline.data()};
    const std::int32_t Stations[] = {std::int32_t(HourHandOutline.size()),
                                     std::int32_t(MinuteHandOutline.size()),
                                     std::int32_t(SecondHandOutline.size())};
    for (int Trial = 0; Trial < 1500; ++Trial) {
        const std::int32_t W = Uniform(20, 160), H = Uniform(16, 110);
        std::vector<TPoint> P;
        const char* Kind = "";
        switch (Trial % 3) {
            case 0: {
                Kind = "segment";
                const std::int32_t Size = Uniform(6, 2 * H), SizeX = Size * Uniform(70, 130) / 100;
                P = SegmentPolygon(Uniform(0, 6), Uniform(-SizeX, W), Uniform(0, H + Size),
                                   SizeX, Size, Uniform(0, 30));
                break;
            }
            case 1: {
                Kind = "hand";
                const std::int32_t o = Uniform(0, 2);
                const std::int32_t L = Uniform(5, 2 * std::max(W, H));
                P = HandPolygon(Uniform(-W / 4, W + W / 4), Uniform(-H / 4, H + H / 4), L,
                                Uniform(1, std::max(1, L / 6)), double(Uniform(0, 35999)) / 100,
                                Outlines[o], Stations[o] - 1);
                break;
            }
            default: {
                Kind = "band";
                const std::int32_t Top = Uniform(-2 * Sub, H * Sub / 2);
                const std::int32_t Bottom = Top + Uniform(Sub, H * Sub);
                const std::int32_t Lean = Uniform(-3 * W * Sub, 3 * W * Sub) / 4;
                const std::int32_t Left = Uniform(-2 * Sub, 2 * Sub) - (Lean > 0 ? 0 : Lean / 2);
                const std::int32_t Right =
                    W * Sub + Uniform(-2 * Sub, 2 * Sub) - (Lean > 0 ? Lean / 2 : 0);
                P = {{Left, Top}, {Right, Top}, {Right + Lean, Bottom}, {Left + Lean, Bottom}};
                break;
            }
        }
        // A subpixel offset moves corners and tips off the pixel borders.
        const std::int32_t dx = Uniform(0, Sub - 1), dy = Uniform(0, Sub - 1);
        for (auto& p : P) p = {p.X + dx, p.Y + dy};
        TGuardedSurface S(W, H, 4);
        if (Trial % 5 == 0) S.Fill(0);
        const COLORREF Color = Trial % 7 == 0 ? White : (Rng() & 0xFFFFFF);
        ExpectSameAsReference(S, P, Color, Sub, Kind);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "trial " << Trial << " W " << W << " H " << H;
            return;
        }
    }
}

}  // namespace
}  // namespace lumenface
