// BlurSpans, BoxBlurRow/Column, ScalePixels and ScaleRects: the worked
// cases, exhaustive checks of the divisions, and random spans and
// rectangles against the plain reference. The tests of BlurSpans and
// ScaleRects run on every instruction set this build and processor can run
// (TSimdPath), not only on the one the effects pick.
#include "FX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "RasterReference.h"
#include "Sse2.h"

namespace lumenface {
namespace {

using reference::TGuardedSurface;

std::uint32_t Grey(std::uint32_t v) { return v * 0x010101u; }

std::vector<TSimdPath> RunnablePaths() {
    std::vector<TSimdPath> Paths;
    for (TSimdPath p : {TSimdPath::Plain, TSimdPath::Sse2, TSimdPath::Avx2})
        if (CanRun(p)) Paths.push_back(p);
    return Paths;
}

std::string PathName(const ::testing::TestParamInfo<TSimdPath>& Info) {
    switch (Info.param) {
        case TSimdPath::Plain: return "Plain";
        case TSimdPath::Sse2: return "Sse2";
        case TSimdPath::Avx2: return "Avx2";
    }
    return "Unknown";
}

// BlurSpans on the path of the test's parameter; with BandRows > 0, in bands
// of that many rows whatever the area's size.
void BlurOn(TSimdPath Path, const TPixelSurface& S, const TRect* Rows, std::int32_t RowCount,
            std::int32_t RowRadius, const TRect* Cols, std::int32_t ColCount, std::int32_t ColRadius,
            std::int32_t BandRows = 0) {
    TBlurBuffers Buffers;
    Buffers.Path = Path;
    if (BandRows > 0) {
        Buffers.BandRows = BandRows;
        Buffers.OneBandBytes = 0;
    }
    BlurSpans(S, Rows, RowCount, RowRadius, Cols, ColCount, ColRadius, Buffers);
}

// The pixels of a surface, row by row, stride and all.
std::vector<std::uint32_t> RowsOf(const TPixelSurface& S) {
    if (S.Height <= 0) return {};
    return {S.Bits, S.Bits + std::ptrdiff_t(S.Height - 1) * S.Stride + S.Width};
}

// Every blur of these tests runs twice: as the effects run it (a small area
// in one band), and on a copy in bands of one to five rows, which must give
// the same pixels.
class BlurSpans : public ::testing::TestWithParam<TSimdPath> {
protected:
    void Blur(const TPixelSurface& S, const TRect* Rows, std::int32_t RowCount, std::int32_t RowRadius,
              const TRect* Cols, std::int32_t ColCount, std::int32_t ColRadius) {
        std::vector<std::uint32_t> Copy = RowsOf(S);
        const TPixelSurface Banded{Copy.data(), S.Width, S.Height, S.Stride};
        const std::int32_t BandRows = 1 + std::int32_t(Blurs++ % 5);
        BlurOn(GetParam(), S, Rows, RowCount, RowRadius, Cols, ColCount, ColRadius);
        BlurOn(GetParam(), Banded, Rows, RowCount, RowRadius, Cols, ColCount, ColRadius, BandRows);
        ASSERT_EQ(Copy, RowsOf(S)) << "in bands of " << BandRows << " rows, " << S.Width << " x " << S.Height
                                   << ", r " << RowRadius << "/" << ColRadius;
    }

private:
    unsigned Blurs = 0;
};
INSTANTIATE_TEST_SUITE_P(EveryPath, BlurSpans, ::testing::ValuesIn(RunnablePaths()), PathName);

class ScaleRects : public ::testing::TestWithParam<TSimdPath> {
protected:
    void Scale(const TPixelSurface& S, const TRect* Rects, std::int32_t Count, std::uint32_t Num,
               std::uint32_t Den) {
        lumenface::ScaleRects(S, Rects, Count, Num, Den, GetParam());
    }
};
INSTANTIATE_TEST_SUITE_P(EveryPath, ScaleRects, ::testing::ValuesIn(RunnablePaths()), PathName);

TEST(SimdPath, TheEffectsTakeTheWidestPathTheyCanRun) {
    const std::vector<TSimdPath> Paths = RunnablePaths();
    ASSERT_FALSE(Paths.empty());
    EXPECT_EQ(BestSimdPath(), Paths.back());
#if LUMENFACE_SSE2
    EXPECT_TRUE(CanRun(TSimdPath::Sse2));
    EXPECT_FALSE(CanRun(TSimdPath::Plain));
#else
    EXPECT_EQ(Paths, std::vector<TSimdPath>{TSimdPath::Plain});
#endif
}

// --------------------------------------------------------------------------
// Blur: worked cases.

TEST_P(BlurSpans, SinglePixelSpreadsOverFiveAt51) {
    TGuardedSurface S(21, 1);
    S.Fill(0);
    S.At(10, 0) = 0x0000FF00u;  // green 255
    const TRect Row{0, 0, 21, 1};
    Blur(S.Surface(), &Row, 1, 2, nullptr, 0, 2);
    for (std::int32_t x = 0; x < 21; ++x)
        EXPECT_EQ(S.At(x, 0), (x >= 8 && x <= 12) ? 0x00003300u : 0u) << x;
    EXPECT_TRUE(S.GuardIntact());
}

TEST_P(BlurSpans, CutOffWindowsKeepTheFixedDivisor) {
    struct Case {
        std::vector<std::uint32_t> In, Out;
    } const Cases[] = {
        {{200, 200, 200, 200, 200, 200, 200, 200}, {120, 160, 200, 200, 200, 200, 160, 120}},
        {{200}, {40}},
        {{10, 20, 30}, {12, 12, 12}},
    };
    for (const auto& c : Cases) {
        const std::int32_t n = std::int32_t(c.In.size());
        TGuardedSurface S(n, 1);
        for (std::int32_t x = 0; x < n; ++x) S.At(x, 0) = 0xEE000000u | Grey(c.In[std::size_t(x)]);
        const TRect Row{0, 0, n, 1};
        Blur(S.Surface(), &Row, 1, 2, nullptr, 0, 0);
        for (std::int32_t x = 0; x < n; ++x) EXPECT_EQ(S.At(x, 0), Grey(c.Out[std::size_t(x)])) << x;
        // The same span as a column.
        TGuardedSurface C(1, n);
        for (std::int32_t y = 0; y < n; ++y) C.At(0, y) = 0xEE000000u | Grey(c.In[std::size_t(y)]);
        const TRect Col{0, 0, n, 1};  // rows 0..n-1 of column 0, x and y exchanged
        Blur(C.Surface(), nullptr, 0, 0, &Col, 1, 2);
        for (std::int32_t y = 0; y < n; ++y) EXPECT_EQ(C.At(0, y), Grey(c.Out[std::size_t(y)])) << y;
        EXPECT_TRUE(S.GuardIntact());
        EXPECT_TRUE(C.GuardIntact());
    }
}

TEST_P(BlurSpans, RadiusZeroOrNoRectanglesLeaveEverythingUntouched) {
    TGuardedSurface S(16, 16);
    S.Snapshot();
    const auto Before = S.Pixels();
    const TRect All{0, 0, 16, 16};
    Blur(S.Surface(), &All, 1, 0, &All, 1, 0);
    Blur(S.Surface(), &All, 0, 5, &All, 0, 5);
    Blur(S.Surface(), &All, 1, -3, &All, 1, -1);
    const TRect Empty[] = {{4, 4, 4, 9}, {2, 7, 9, 7}};
    Blur(S.Surface(), Empty, 2, 3, Empty, 2, 3);
    EXPECT_EQ(S.Pixels(), Before);
    EXPECT_TRUE(S.GuardIntact());
}

TEST_P(BlurSpans, BothPassesSpreadOnePixelIntoAnEvenSquare) {
    const std::int32_t r = 3, D = 2 * r + 1;
    TGuardedSurface S(30, 30);
    S.Fill(0xFF000000u);
    S.At(15, 14) = 0xFFC8C8C8u;  // 200
    const TRect Rows{5, 5, 25, 25};
    const TRect Cols{5, 5, 25, 25};  // same square, exchanged
    Blur(S.Surface(), &Rows, 1, r, &Cols, 1, r);
    const std::uint32_t v = Grey(200 / D / D);
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 30; ++x) {
            const bool inRect = x >= 5 && x < 25 && y >= 5 && y < 25;
            const bool inSquare = x >= 15 - r && x <= 15 + r && y >= 14 - r && y <= 14 + r;
            const std::uint32_t want = !inRect ? 0xFF000000u : inSquare ? v : 0u;
            ASSERT_EQ(S.At(x, y), want) << x << ", " << y;
        }
    EXPECT_TRUE(S.GuardIntact());
}

// --------------------------------------------------------------------------
// Blur: the division by D must be exact for every window sum 0 .. 255 * D.
// p[k] = k div D makes the window that starts at k sum to exactly k, so one
// span of 256 * D pixels meets every sum once in its full windows.

void ExpectEveryWindowSumDividesExactly(TSimdPath Path, std::int32_t r) {
    const std::int32_t D = 2 * r + 1, N = 256 * D;
    std::vector<std::uint32_t> Span(static_cast<std::size_t>(N));
    for (std::int32_t k = 0; k < N; ++k) {
        const std::uint32_t v = std::uint32_t(k / D);
        Span[std::size_t(k)] = 0xFF000000u | (v << 16) | ((255 - v) << 8) | v;
    }
    std::vector<std::uint32_t> Row = Span, Col = Span, Buffer(static_cast<std::size_t>(N));
    const TRect Span1{0, 0, N, 1};
    BlurOn(Path, {Row.data(), N, 1, N}, &Span1, 1, r, nullptr, 0, 0);
    BlurOn(Path, {Col.data(), 1, N, 1}, nullptr, 0, 0, &Span1, 1, r);
    for (std::int32_t i = r; i + r < N; ++i) {
        const std::uint32_t s = std::uint32_t(i - r), q = s / std::uint32_t(D);
        const std::uint32_t qg = (255u * std::uint32_t(D) - s) / std::uint32_t(D);
        const std::uint32_t want = (q << 16) | (qg << 8) | q;
        ASSERT_EQ(Row[std::size_t(i)], want) << "row, r " << r << ", sum " << s;
        ASSERT_EQ(Col[std::size_t(i)], want) << "column, r " << r << ", sum " << s;
    }
}

TEST_P(BlurSpans, DivisionByDIsExactForEverySum) {
    for (std::int32_t r = 1; r <= 300; ++r) {
        ExpectEveryWindowSumDividesExactly(GetParam(), r);
        if (HasFatalFailure()) return;
    }
    for (std::int32_t r : {511, 1000, 2050, 2051, 2052, 2500}) {
        ExpectEveryWindowSumDividesExactly(GetParam(), r);
        if (HasFatalFailure()) return;
    }
}

// The vertical pass runs strips of adjacent columns; every column of a strip
// must see every sum too. Each column holds the staircase in one of two
// channel arrangements and must come out as that span does in a row.
TEST_P(BlurSpans, ColumnStripsDivideExactlyInEveryColumn) {
    for (std::int32_t r : {1, 2, 16, 64, 128, 129, 200}) {
        // Full strips, the narrower strips of either vector width, and a rest.
        const std::int32_t D = 2 * r + 1, N = 256 * D, W = 94;
        std::vector<std::uint32_t> Span[2], Buffer(static_cast<std::size_t>(N));
        for (int k = 0; k < 2; ++k) {
            for (std::int32_t y = 0; y < N; ++y) {
                const std::uint32_t v = std::uint32_t(y / D), u = k ? 255 - v : v;
                Span[k].push_back((u << 16) | ((255 - u) << 8) | u);
            }
        }
        TGuardedSurface S(W, N, 2);
        for (std::int32_t y = 0; y < N; ++y)
            for (std::int32_t x = 0; x < W; ++x) S.At(x, y) = Span[x % 2][std::size_t(y)];
        for (auto& v : Span) BoxBlurRow(v.data(), Buffer.data(), N, r);
        const TRect Cols{0, 0, N, W};
        Blur(S.Surface(), nullptr, 0, 0, &Cols, 1, r);
        for (std::int32_t y = 0; y < N; ++y)
            for (std::int32_t x = 0; x < W; ++x)
                ASSERT_EQ(S.At(x, y), Span[x % 2][std::size_t(y)]) << "r " << r << " at " << x << ", " << y;
        ASSERT_TRUE(S.GuardIntact());
    }
}

// BlurSpans takes rows, and the columns of rectangles narrower than a strip,
// through running sums kept modulo 2^16, which the staircase wraps many
// times over. Each span must still meet every window sum exactly, in rows of
// a rectangle and in lone columns, with lengths that leave every remainder
// after groups of four.
TEST_P(BlurSpans, RowsAndNarrowColumnsDivideExactlyThroughRunningSums) {
    for (std::int32_t r : {1, 2, 16, 64, 127, 128}) {
        const std::int32_t D = 2 * r + 1;
        for (std::int32_t extra : {0, 1, 2, 3}) {
            const std::int32_t N = 256 * D + extra, Lines = 3;
            std::vector<std::uint32_t> Span(static_cast<std::size_t>(N)), Buffer(Span.size());
            for (std::int32_t k = 0; k < N; ++k) {
                const std::uint32_t v = std::uint32_t(std::min(k / D, 255));
                Span[std::size_t(k)] = 0xFF000000u | (v << 16) | ((255 - v) << 8) | v;
            }
            std::vector<std::uint32_t> Want = Span;
            BoxBlurRow(Want.data(), Buffer.data(), N, r);

            TGuardedSurface Rows(N, Lines, 2);
            for (std::int32_t y = 0; y < Lines; ++y)
                for (std::int32_t x = 0; x < N; ++x) Rows.At(x, y) = Span[std::size_t(x)];
            const TRect RowRect{0, 0, N, Lines};
            Blur(Rows.Surface(), &RowRect, 1, r, nullptr, 0, 0);

            TGuardedSurface Cols(Lines, N, 2);
            for (std::int32_t y = 0; y < N; ++y)
                for (std::int32_t x = 0; x < Lines; ++x) Cols.At(x, y) = Span[std::size_t(y)];
            const TRect ColRect{0, 0, N, Lines};  // rows 0..N, columns 0..Lines
            Blur(Cols.Surface(), nullptr, 0, 0, &ColRect, 1, r);

            for (std::int32_t k = 0; k < N; ++k)
                for (std::int32_t l = 0; l < Lines; ++l) {
                    ASSERT_EQ(Rows.At(k, l), Want[std::size_t(k)]) << "row, r " << r << " at " << k;
                    ASSERT_EQ(Cols.At(l, k), Want[std::size_t(k)]) << "column, r " << r << " at " << k;
                }
            ASSERT_TRUE(Rows.GuardIntact());
            ASSERT_TRUE(Cols.GuardIntact());
        }
    }
}

// --------------------------------------------------------------------------
// Blur: random rectangles against the reference.

TEST_P(BlurSpans, RandomRectanglesMatchTheReference) {
    std::mt19937 Rng(4242);
    for (int Trial = 0; Trial < 400; ++Trial) {
        const std::int32_t W = 1 + std::int32_t(Rng() % 90), H = 1 + std::int32_t(Rng() % 90);
        TGuardedSurface S(W, H, 3);
        if (Trial % 3 == 0) {  // sparse bright pixels, as a drawn face
            S.Fill(0);
            for (int k = 0; k < 30; ++k) S.At(std::int32_t(Rng() % std::uint32_t(W)), std::int32_t(Rng() % std::uint32_t(H))) = Rng();
        }
        auto Radius = [&]() -> std::int32_t {
            switch (Rng() % 5) {
                case 0: return std::int32_t(Rng() % 4);
                case 1: return std::int32_t(Rng() % 40);
                case 2: return std::int32_t(120 + Rng() % 20);  // around the 16-bit limit
                case 3: return std::int32_t(Rng() % 300);
                default: return std::int32_t(Rng() % 3000);
            }
        };
        // Non-overlapping rectangles: a split of the surface into bands.
        auto Rects = [&](std::int32_t A, std::int32_t B, bool Exchanged) {
            std::vector<TRect> v;
            for (std::int32_t t = 0; t < B;) {
                const std::int32_t b = std::min(B, t + 1 + std::int32_t(Rng() % 30));
                const std::int32_t l = std::int32_t(Rng() % std::uint32_t(A));
                const std::int32_t rr = l + std::int32_t(Rng() % std::uint32_t(A - l + 1));
                v.push_back(Exchanged ? TRect{l, t, rr, b} : TRect{l, t, rr, b});
                t = b + std::int32_t(Rng() % 3);
            }
            return v;
        };
        const auto RowRects = Rects(W, H, false);
        const auto ColRects = Rects(H, W, true);  // Left..Right rows, Top..Bottom columns
        const std::int32_t rr = Radius(), rc = Trial % 4 == 0 ? rr : Radius();
        TGuardedSurface R = S;
        Blur(S.Surface(), RowRects.data(), std::int32_t(RowRects.size()), rr, ColRects.data(),
                  std::int32_t(ColRects.size()), rc);
        reference::BlurSpans(R.Surface(), RowRects.data(), std::int32_t(RowRects.size()), rr,
                             ColRects.data(), std::int32_t(ColRects.size()), rc);
        ASSERT_TRUE(S.GuardIntact()) << Trial;
        ASSERT_EQ(S.Pixels(), R.Pixels()) << "trial " << Trial << " r " << rr << "/" << rc;
    }
}

// Columns rectangles as a region of thin slanted shapes reads back: bands of
// one to a few columns, each column with one to three spans of its own rows,
// the spans of neighbouring columns shifted against each other (a little,
// far, or not at all), gaps between a column's spans both shorter and longer
// than the window, columns at both edges of the surface, and surfaces
// narrower than a group of lanes.
TEST_P(BlurSpans, NarrowColumnsOfDifferentSpansMatchTheReference) {
    std::mt19937 Rng(777);
    for (int Trial = 0; Trial < 600; ++Trial) {
        const std::int32_t W = 1 + std::int32_t(Rng() % (Trial % 4 == 0 ? 6 : 40));
        const std::int32_t H = 1 + std::int32_t(Rng() % 120);
        TGuardedSurface S(W, H, 3);
        if (Trial % 2 == 0) {  // a few bright pixels on black, as drawn
            S.Fill(0);
            for (int k = 0; k < 40; ++k)
                S.At(std::int32_t(Rng() % std::uint32_t(W)), std::int32_t(Rng() % std::uint32_t(H))) =
                    Rng() | 0xFF000000u;
        }
        const std::int32_t r = [&]() -> std::int32_t {
            switch (Rng() % 4) {
                case 0: return 1 + std::int32_t(Rng() % 4);
                case 1: return 1 + std::int32_t(Rng() % 40);
                case 2: return 126 + std::int32_t(Rng() % 5);  // around the 16-bit limit
                default: return 1 + std::int32_t(Rng() % 200);
            }
        }();
        std::vector<TRect> Cols;  // exchanged: Left..Right rows, Top..Bottom columns
        std::int32_t Shift = std::int32_t(Rng() % std::uint32_t(H));
        for (std::int32_t x = 0; x < W;) {
            const std::int32_t Band = Rng() % 4 == 0 ? 1 + std::int32_t(Rng() % 6) : 1;
            const std::int32_t xe = std::min(W, x + Band);
            if (Rng() % 6 == 0) {  // a column with nothing in it
                x = xe;
                continue;
            }
            switch (Rng() % 3) {
                case 0: break;                                               // same rows
                case 1: Shift += std::int32_t(Rng() % 5) - 2; break;         // a slant
                default: Shift = std::int32_t(Rng() % std::uint32_t(H)); break;  // anywhere
            }
            std::int32_t t = std::clamp(Shift, 0, H - 1);
            const int Spans = 1 + int(Rng() % 3);
            for (int k = 0; k < Spans && t < H; ++k) {
                const std::int32_t b = std::min(H, t + 1 + std::int32_t(Rng() % 60));
                Cols.push_back({t, x, b, xe});
                t = b + 1 + std::int32_t(Rng() % (Rng() % 2 ? 3 : 2 * r + 40));
            }
            x = xe;
        }
        // Region order: by column band, then by rows.
        std::sort(Cols.begin(), Cols.end(), [](const TRect& a, const TRect& b) {
            return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
        });
        TGuardedSurface R = S;
        Blur(S.Surface(), nullptr, 0, 0, Cols.data(), std::int32_t(Cols.size()), r);
        reference::BlurSpans(R.Surface(), nullptr, 0, 0, Cols.data(), std::int32_t(Cols.size()), r);
        ASSERT_TRUE(S.GuardIntact()) << Trial;
        ASSERT_EQ(S.Pixels(), R.Pixels()) << "trial " << Trial << " W " << W << " H " << H << " r " << r;
    }
}

// One column at the left edge, one at the right edge and one in between,
// each with a span reaching the surface's top or bottom row: their group of
// lanes has to stay inside the surface whatever its width.
TEST_P(BlurSpans, NarrowColumnsAtTheSurfaceEdges) {
    for (std::int32_t W : {1, 2, 3, 4, 5, 7, 16, 17, 19}) {
        const std::int32_t H = 30;
        TGuardedSurface S(W, H, 2), R(W, H, 2);
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x)
                S.At(x, y) = R.At(x, y) = 0xFF000000u | Grey(std::uint32_t((x * 37 + y * 11) % 256));
        std::vector<TRect> Cols{{0, 0, 20, 1}};
        if (W > 2) Cols.push_back({5, W / 2, 30, W / 2 + 1});
        if (W > 1) Cols.push_back({10, W - 1, 30, W});
        for (std::int32_t r : {1, 3, 14, 200}) {
            Blur(S.Surface(), nullptr, 0, 0, Cols.data(), std::int32_t(Cols.size()), r);
            reference::BlurSpans(R.Surface(), nullptr, 0, 0, Cols.data(), std::int32_t(Cols.size()), r);
            ASSERT_TRUE(S.GuardIntact()) << "W " << W << " r " << r;
            ASSERT_EQ(S.Pixels(), R.Pixels()) << "W " << W << " r " << r;
        }
    }
}

// --------------------------------------------------------------------------
// Blur: sparse pictures, mostly black as a face just drawn on a cleared
// frame. Black stretches may be skipped only where no window reaches a lit
// pixel; these pictures put lit pixels just inside and just outside each
// other's reach, at the spans' ends, and make some lit pixels black but for
// the top byte (they must still come out with the top byte cleared).

// A lit pixel: any value, a quarter of them with no colour but a top byte.
std::uint32_t LitPixel(std::mt19937& Rng) {
    return Rng() % 4 == 0 ? (1 + Rng() % 255) << 24 : (Rng() | 1u);
}

// Which of N positions of a line are lit: short clusters parted by gaps of
// 2r - 1 .. 2r + 2 black pixels (the reach of two windows), some shorter,
// some longer; often a cluster at either end.
std::vector<bool> SparseLine(std::int32_t N, std::int32_t r, std::mt19937& Rng) {
    std::vector<bool> Lit(static_cast<std::size_t>(N), false);
    if (Rng() % 10 == 0) return Lit;  // all black
    std::int64_t Pos = Rng() % 3 == 0 ? 0 : std::int64_t(Rng() % std::uint32_t(2 * r + 3));
    while (Pos < N) {
        const std::int64_t Len = Rng() % 5 == 0 ? 1 + std::int64_t(Rng() % std::uint32_t(r + 1))
                                                : 1 + std::int64_t(Rng() % 3);
        for (std::int64_t k = Pos; k < std::min<std::int64_t>(Pos + Len, N); ++k) Lit[std::size_t(k)] = true;
        std::int64_t Gap;
        switch (Rng() % 6) {
            case 0: Gap = 2 * std::int64_t(r) - 1; break;
            case 1: Gap = 2 * std::int64_t(r); break;
            case 2: Gap = 2 * std::int64_t(r) + 1; break;
            case 3: Gap = 2 * std::int64_t(r) + 2; break;
            case 4: Gap = std::int64_t(Rng() % std::uint32_t(2 * r + 1)); break;
            default: Gap = 2 * std::int64_t(r) + 3 + std::int64_t(Rng() % std::uint32_t(2 * r + 8)); break;
        }
        Pos += Len + std::max<std::int64_t>(Gap, 0);
    }
    if (Rng() % 3 == 0) Lit[std::size_t(N - 1)] = true;
    return Lit;
}

// Rectangles over [0, Lines) x [0, Length), banded along Lines: bands of
// the given widths, each with one span (full length, or a random part).
std::vector<TRect> SparseBands(std::int32_t Lines, std::int32_t Length, std::mt19937& Rng,
                               bool Exchanged) {
    static const std::int32_t Widths[] = {1, 2, 3, 4, 5, 7, 8, 13, 16, 17, 21, 33};
    std::vector<TRect> v;
    for (std::int32_t l = 0; l < Lines;) {
        const std::int32_t e = std::min(Lines, l + Widths[Rng() % 12]);
        std::int32_t a = 0, b = Length;
        if (Rng() % 2) {
            a = std::int32_t(Rng() % std::uint32_t(Length));
            b = a + 1 + std::int32_t(Rng() % std::uint32_t(Length - a));
        }
        // Exchanged: Left..Right are the span (rows), Top..Bottom the band.
        v.push_back(Exchanged ? TRect{a, l, b, e} : TRect{a, l, b, e});
        l = e + std::int32_t(Rng() % 2);
    }
    return v;
}

TEST_P(BlurSpans, SparsePicturesMatchTheReference) {
    std::mt19937 Rng(2024);
    auto SmallRadius = [&]() { return 1 + std::int32_t(Rng() % 40); };
    auto AnyRadius = [&](int Trial) -> std::int32_t {
        if (Trial % 50 == 0) return 2050 + std::int32_t(Rng() % 4);  // both sides of the 32-bit reciprocal's limit
        if (Trial % 10 == 5) return 300 + std::int32_t(Rng() % 500);
        switch (Rng() % 4) {
            case 0: return 1 + std::int32_t(Rng() % 3);
            case 1: return 1 + std::int32_t(Rng() % 40);
            case 2: return 126 + std::int32_t(Rng() % 6);  // both sides of the 16-bit lanes' limit
            default: return 1 + std::int32_t(Rng() % 300);
        }
    };
    for (int Trial = 0; Trial < 600; ++Trial) {
        // One direction carries the radius under test, its lines long enough
        // for a few of its gaps, as many of them as the reference's window
        // by window sums allow; the other direction a small radius.
        const bool RowsLong = Trial % 2 == 0;
        const std::int32_t rr = RowsLong ? AnyRadius(Trial) : SmallRadius();
        const std::int32_t rc = RowsLong ? SmallRadius() : AnyRadius(Trial);
        const std::int32_t rl = RowsLong ? rr : rc;
        const std::int32_t Length = 1 + std::int32_t(Rng() % std::uint32_t(5 * rl + 40));
        const std::int64_t Budget = 1000000;
        const std::int32_t Lines = std::int32_t(std::clamp<std::int64_t>(
            Budget / (std::int64_t(Length) * (2 * rl + 1)), 1, 1 + std::int64_t(Rng() % 60)));
        const std::int32_t W = RowsLong ? Length : Lines, H = RowsLong ? Lines : Length;
        // Lit where both the column's and the row's line pattern are: a row
        // pass then leaves black rows black, so the column pass meets the
        // row pattern's gaps exactly.
        const std::vector<bool> Across = SparseLine(W, rr, Rng), Down = SparseLine(H, rc, Rng);
        TGuardedSurface S(W, H, 2);
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x)
                S.At(x, y) = Across[std::size_t(x)] && Down[std::size_t(y)] ? LitPixel(Rng) : 0u;
        const auto RowRects = SparseBands(H, W, Rng, false);
        auto ColRects = SparseBands(W, H, Rng, true);
        std::sort(ColRects.begin(), ColRects.end(), [](const TRect& a, const TRect& b) {
            return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
        });
        const int Passes = int(Rng() % 3);  // both, rows only, columns only
        const std::int32_t RowCount = Passes == 2 ? 0 : std::int32_t(RowRects.size());
        const std::int32_t ColCount = Passes == 1 ? 0 : std::int32_t(ColRects.size());
        TGuardedSurface R = S;
        Blur(S.Surface(), RowRects.data(), RowCount, rr, ColRects.data(), ColCount, rc);
        reference::BlurSpans(R.Surface(), RowRects.data(), RowCount, rr, ColRects.data(), ColCount, rc);
        ASSERT_TRUE(S.GuardIntact()) << Trial;
        ASSERT_EQ(S.Pixels(), R.Pixels()) << "trial " << Trial << " " << W << " x " << H << " r " << rr
                                          << "/" << rc << " passes " << Passes;
    }
}

// Two lit pixels with exactly 2r - 1 .. 2r + 2 black ones between them, and
// lit pixels on the span's first and last positions, through every path: a
// row, one column alone, columns in strips of sixteen and of four plus the
// lanes of the columns left over, for radii of each division.
TEST_P(BlurSpans, LitPixelsJustWithinAndBeyondReachMatchTheReference) {
    for (std::int32_t r : {1, 2, 5, 16, 129, 300}) {
        for (std::int32_t Gap = 2 * r - 1; Gap <= 2 * r + 2; ++Gap) {
            for (int Ends = 0; Ends < 4; ++Ends) {
                // Margin black pixels before the pair, and after it unless
                // the span ends lit (Ends bits: first, last position lit).
                const std::int32_t Margin = r + 4, N = 2 * Margin + Gap + 2;
                std::vector<std::uint32_t> Line(static_cast<std::size_t>(N), 0);
                Line[std::size_t(Margin)] = 0x00FF40C0u;
                Line[std::size_t(Margin + Gap + 1)] = 0xEE000000u;  // lit by its top byte alone
                if (Ends & 1) Line[0] = 0x12345678u;
                if (Ends & 2) Line[std::size_t(N - 1)] = 0x00C0FFEEu;
                const std::int32_t Width = 2;
                TGuardedSurface Row(N, Width, 2);
                for (std::int32_t y = 0; y < Width; ++y)
                    for (std::int32_t x = 0; x < N; ++x) Row.At(x, y) = Line[std::size_t(x)];
                // Columns: sixteen and four in strips, three left to lanes
                // (four and one for the widest radius), and a lone column on
                // a surface narrower than four.
                const std::int32_t ColWidth = r < 200 ? 23 : 5;
                TGuardedSurface Col(ColWidth, N, 2), Lone(1, N, 2);
                for (std::int32_t y = 0; y < N; ++y) {
                    for (std::int32_t x = 0; x < ColWidth; ++x) Col.At(x, y) = Line[std::size_t(y)];
                    Lone.At(0, y) = Line[std::size_t(y)];
                }
                const TRect RowRect{0, 0, N, Width}, ColRect{0, 0, N, ColWidth}, LoneRect{0, 0, N, 1};
                TGuardedSurface RowWant = Row, ColWant = Col, LoneWant = Lone;
                Blur(Row.Surface(), &RowRect, 1, r, nullptr, 0, 0);
                reference::BlurSpans(RowWant.Surface(), &RowRect, 1, r, nullptr, 0, 0);
                Blur(Col.Surface(), nullptr, 0, 0, &ColRect, 1, r);
                reference::BlurSpans(ColWant.Surface(), nullptr, 0, 0, &ColRect, 1, r);
                Blur(Lone.Surface(), nullptr, 0, 0, &LoneRect, 1, r);
                reference::BlurSpans(LoneWant.Surface(), nullptr, 0, 0, &LoneRect, 1, r);
                const auto Where = [&] { return ::testing::Message() << "r " << r << " gap " << Gap << " ends " << Ends; };
                ASSERT_EQ(Row.Pixels(), RowWant.Pixels()) << "row, " << Where();
                ASSERT_EQ(Col.Pixels(), ColWant.Pixels()) << "columns, " << Where();
                ASSERT_EQ(Lone.Pixels(), LoneWant.Pixels()) << "lone column, " << Where();
                ASSERT_TRUE(Row.GuardIntact() && Col.GuardIntact() && Lone.GuardIntact()) << Where();
                // The top-byte pixel lies within reach of the other, so it
                // takes its share of colour; its own top byte is gone.
                ASSERT_EQ(Row.At(Margin + Gap + 1, 0) >> 24, 0u) << Where();
            }
        }
    }
}

// Both passes in bands: for each band height and radius, rows rectangles
// and columns rectangles that cover different areas (rows the columns read
// that the rows pass leaves alone, columns rectangles starting and ending
// within bands), on sparse and on full pictures, against the reference.
TEST_P(BlurSpans, StripsAdvancedBandByBandMatchTheReference) {
    std::mt19937 Rng(3210);
    for (const std::int32_t BandRows : {1, 2, 5, 31, 32, 33}) {
        for (const std::int32_t r : {1, 4, 31, 32, 33, 64, 128}) {
            const std::int32_t W = 40 + std::int32_t(Rng() % 60), H = 2 * r + 20 + std::int32_t(Rng() % 80);
            TGuardedSurface S(W, H, 2);
            const bool Sparse = (BandRows + r) % 2 == 0;
            S.Fill(0);
            for (std::int32_t y = 0; y < H; ++y)
                for (std::int32_t x = 0; x < W; ++x)
                    if (!Sparse || Rng() % 97 == 0) S.At(x, y) = Rng();
            std::vector<TRect> RowRects, ColRects;
            for (std::int32_t t = 0; t < H;) {  // bands of rows, some left out
                const std::int32_t b = std::min(H, t + 1 + std::int32_t(Rng() % 40));
                const std::int32_t l = std::int32_t(Rng() % std::uint32_t(W / 2));
                if (Rng() % 4 != 0) RowRects.push_back({l, t, l + 1 + std::int32_t(Rng() % std::uint32_t(W - l)), b});
                t = b;
            }
            for (std::int32_t c = 0; c < W;) {  // bands of columns, two spans of rows each
                const std::int32_t e = std::min(W, c + 1 + std::int32_t(Rng() % 37));
                const std::int32_t Split = 1 + std::int32_t(Rng() % std::uint32_t(H - 1));
                ColRects.push_back({std::int32_t(Rng() % std::uint32_t(Split)), c, Split, e});
                ColRects.push_back({Split + std::int32_t(Rng() % 3), c, H - std::int32_t(Rng() % 5), e});
                c = e;
            }
            TGuardedSurface Want = S;
            BlurOn(GetParam(), S.Surface(), RowRects.data(), std::int32_t(RowRects.size()), r, ColRects.data(),
                   std::int32_t(ColRects.size()), r, BandRows);
            reference::BlurSpans(Want.Surface(), RowRects.data(), std::int32_t(RowRects.size()), r,
                                 ColRects.data(), std::int32_t(ColRects.size()), r);
            ASSERT_TRUE(S.GuardIntact()) << BandRows << " " << r;
            ASSERT_EQ(S.Pixels(), Want.Pixels()) << "bands of " << BandRows << ", r " << r << ", " << W << " x "
                                                 << H << (Sparse ? ", sparse" : ", full");
        }
    }
}

// The rows pass takes rows four or eight at a time through transposed
// blocks: rectangles of every height around those groups, starting on any
// row, spans of every length around a block (a block's overhang past the
// span's end), and in each group rows lit differently: one row lit alone,
// black rows between lit ones, a row lit only by its top byte, rows lit at
// different ends, so that what one row lights does not reach another.
TEST_P(BlurSpans, RowGroupsOfEveryShapeMatchTheReference) {
    std::mt19937 Rng(88);
    for (const std::int32_t H : {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 25}) {
        for (const std::int32_t N : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 70}) {
            for (const std::int32_t r : {1, 2, 3, 7, 8, 9, 128}) {
                const std::int32_t Top = std::int32_t(Rng() % 3), W = N + 3;
                TGuardedSurface S(W, H + Top + 1, 2);
                S.Fill(0);
                for (std::int32_t y = 0; y < H + Top + 1; ++y) {
                    switch ((y + r) % 5) {
                        case 0: break;  // black
                        case 1: S.At(std::int32_t(Rng() % std::uint32_t(W)), y) = Rng(); break;
                        case 2: S.At(W - 1, y) = 0x7F000000u; break;  // lit by its top byte alone
                        case 3: S.At(0, y) = Rng() | 1u; break;
                        default:
                            for (std::int32_t x = 0; x < W; ++x)
                                if (Rng() % 3 == 0) S.At(x, y) = Rng();
                    }
                }
                const TRect Rows{1, Top, 1 + N, Top + H};
                TGuardedSurface Want = S;
                Blur(S.Surface(), &Rows, 1, r, nullptr, 0, 0);
                reference::BlurSpans(Want.Surface(), &Rows, 1, r, nullptr, 0, 0);
                ASSERT_TRUE(S.GuardIntact()) << H << " rows of " << N << ", r " << r;
                ASSERT_EQ(S.Pixels(), Want.Pixels()) << H << " rows of " << N << " from row " << Top << ", r " << r;
            }
        }
    }
}

// The box filter's per-call entry points skip black stretches too.
TEST(BoxBlur, SparseSpansMatchTheReference) {
    std::mt19937 Rng(31);
    for (int Trial = 0; Trial < 300; ++Trial) {
        const std::int32_t r = Trial % 3 == 0 ? 1 + std::int32_t(Rng() % 300) : 1 + std::int32_t(Rng() % 20);
        const std::int32_t N = 1 + std::int32_t(Rng() % std::uint32_t(8 * r + 30));
        const std::vector<bool> Lit = SparseLine(N, r, Rng);
        std::vector<std::uint32_t> Span(static_cast<std::size_t>(N));
        for (std::int32_t k = 0; k < N; ++k) Span[std::size_t(k)] = Lit[std::size_t(k)] ? LitPixel(Rng) : 0u;
        std::vector<std::uint32_t> Row = Span, Want = Span, Buffer(Span.size());
        BoxBlurRow(Row.data(), Buffer.data(), N, r);
        reference::BoxFilterSpan(Want.data(), 1, N, r);
        ASSERT_EQ(Row, Want) << "row, trial " << Trial;
        // The same span as a column, every third pixel of a wider buffer.
        std::vector<std::uint32_t> Wide(Span.size() * 3, 0xA5A5A5A5u);
        for (std::int32_t k = 0; k < N; ++k) Wide[std::size_t(k) * 3] = Span[std::size_t(k)];
        BoxBlurColumn(Wide.data(), 3, Buffer.data(), N, r);
        for (std::int32_t k = 0; k < N; ++k) {
            ASSERT_EQ(Wide[std::size_t(k) * 3], Want[std::size_t(k)]) << "column, trial " << Trial << " at " << k;
            ASSERT_EQ(Wide[std::size_t(k) * 3 + 1], 0xA5A5A5A5u);
        }
    }
}

TEST_P(BlurSpans, RectanglesReachingOutsideAreClippedToTheSurface) {
    TGuardedSurface S(12, 10), R(12, 10);
    const TRect Rows{-5, -3, 40, 4}, Cols{6, -9, 30, 50};
    const TRect RowsIn{0, 0, 12, 4}, ColsIn{6, 0, 10, 12};
    Blur(S.Surface(), &Rows, 1, 2, &Cols, 1, 3);
    reference::BlurSpans(R.Surface(), &RowsIn, 1, 2, &ColsIn, 1, 3);
    EXPECT_TRUE(S.GuardIntact());
    EXPECT_EQ(S.Pixels(), R.Pixels());
}

// --------------------------------------------------------------------------
// Fade.

TEST(ScalePixels, AfterglowExamples) {
    std::uint32_t p = 0xFFFF8001u;  // red 255, green 128, blue 1
    ScalePixels(&p, 1, 100, 150);
    EXPECT_EQ(p, 0x00AA5500u);

    // 255 at Afterglow 100: black after 13 frames.
    const std::uint32_t Run[] = {255, 170, 113, 75, 50, 33, 22, 14, 9, 6, 4, 2, 1, 0};
    std::vector<std::uint32_t> Px(100, Grey(255));  // long enough for the vector path
    for (std::uint32_t Want : Run) {
        EXPECT_EQ(Px[0], Grey(Want));
        EXPECT_EQ(Px[99], Grey(Want));
        ScalePixels(Px.data(), 100, 100, 150);
    }
    // Frames to black by setting.
    struct Case { std::uint32_t Afterglow, Frames; } const Cases[] = {{100, 13}, {75, 8}, {50, 6}, {25, 4}, {1, 2}};
    for (const auto& c : Cases) {
        for (std::uint32_t Count : {1u, 200u}) {
            std::vector<std::uint32_t> v(Count, 0xFFFFFFFFu);
            std::uint32_t Frames = 0;
            while (v[0] != 0 && Frames < 100) {
                ScalePixels(v.data(), Count, c.Afterglow, 150);
                ++Frames;
            }
            EXPECT_EQ(Frames, c.Frames) << c.Afterglow;
            EXPECT_EQ(v[Count - 1], 0u);
        }
    }
}

TEST(ScalePixels, EdgeRatios) {
    for (std::uint32_t Count : {3u, 130u}) {
        std::vector<std::uint32_t> v(Count, 0xC0123456u);
        ScalePixels(v.data(), Count, 150, 150);
        for (std::uint32_t x : v) EXPECT_EQ(x, 0x00123456u);
        std::vector<std::uint32_t> ones(Count, 0xFF010101u);
        for (std::uint32_t a = 1; a <= 100; ++a) {
            auto w = ones;
            ScalePixels(w.data(), Count, a, 150);
            for (std::uint32_t x : w) ASSERT_EQ(x, 0u) << a;
        }
        std::vector<std::uint32_t> z = v, keep = v;
        ScalePixels(z.data(), 0, 1, 150);
        EXPECT_EQ(z, keep);
        ScalePixels(z.data(), Count, 0, 150);
        for (std::uint32_t x : z) EXPECT_EQ(x, 0u);
    }
}

TEST_P(ScaleRects, OnlyTheRectanglesChange) {
    TGuardedSurface S(20, 10), R(20, 10);
    const TRect Rects[] = {{1, 1, 5, 4}, {7, 2, 7, 9}, {9, 5, 19, 5}, {10, 6, 20, 10}};
    Scale(S.Surface(), Rects, 4, 75, 150);
    reference::ScaleRects(R.Surface(), Rects, 4, 75, 150);
    EXPECT_EQ(S.Pixels(), R.Pixels());
    EXPECT_TRUE(S.GuardIntact());
    EXPECT_EQ(S.At(0, 0), R.At(0, 0));
    TGuardedSurface T(20, 10), Fresh(20, 10);
    Scale(T.Surface(), Rects, 0, 75, 150);
    Scale(T.Surface(), Rects, -2, 75, 150);
    EXPECT_EQ(T.Pixels(), Fresh.Pixels());
}

TEST_P(ScaleRects, RandomRectanglesAndRatiosMatchTheReference) {
    std::mt19937 Rng(99);
    for (int Trial = 0; Trial < 2000; ++Trial) {
        const std::int32_t W = 1 + std::int32_t(Rng() % 150), H = 1 + std::int32_t(Rng() % 12);
        std::uint32_t Den, Num;
        switch (Trial % 4) {
            case 0: Den = 150; Num = Rng() % 151; break;
            case 1: Den = 1 + Rng() % 1000; Num = Rng() % (Den + 1); break;
            case 2: Den = 1 + Rng() % 16777216; Num = Den - Rng() % 3 % Den; break;
            default: Den = 1 + Rng(); Num = Den > 16843009 ? 16843009 : Rng() % (Den + 1); break;
        }
        std::vector<TRect> Rects;
        for (std::int32_t y = 0; y < H; y += 1 + std::int32_t(Rng() % 3)) {
            const std::int32_t l = std::int32_t(Rng() % std::uint32_t(W));
            Rects.push_back({l, y, l + std::int32_t(Rng() % std::uint32_t(W - l + 1)), y + 1});
        }
        TGuardedSurface S(W, H, 2);
        TGuardedSurface R = S;
        Scale(S.Surface(), Rects.data(), std::int32_t(Rects.size()), Num, Den);
        reference::ScaleRects(R.Surface(), Rects.data(), std::int32_t(Rects.size()), Num, Den);
        ASSERT_EQ(S.Pixels(), R.Pixels()) << Trial << ": " << Num << "/" << Den;
        ASSERT_TRUE(S.GuardIntact());
        std::vector<std::uint32_t> a(static_cast<std::size_t>(W)), b;
        for (auto& x : a) x = Rng();
        b = a;
        ScalePixels(a.data(), std::uint32_t(W), Num, Den);
        reference::ScalePixels(b.data(), std::uint32_t(W), Num, Den);
        ASSERT_EQ(a, b) << Trial << ": " << Num << "/" << Den;
    }
}

}  // namespace
}  // namespace lumenface
