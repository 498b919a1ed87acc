// The vertical box filter over strips of four to sixteen adjacent columns
// in 16-bit lanes (SSE2): the window sums of a strip's columns stay in
// registers while the strip is walked row by row.
//
// The rule: the plain filter of BoxScalar.h, column by column;
// tests/core/raster/FXTest.cpp (ColumnStripsDivideExactlyInEveryColumn,
// RandomRectanglesMatchTheReference, SparsePicturesMatchTheReference) holds
// it there against support/RasterReference.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BoxDivision.h"
#include "LitStretches.h"

#if LUMENFACE_SSE2
namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it alone

// A strip of 4 * Groups adjacent columns (at most 16), N rows, Stride pixels
// apart, filtered vertically in place: the sums stay in registers. Ring holds
// (r + 1) * 4 * Groups pixels: the original rows not yet out of every window.
template <int Groups>
void FilterStripFixed(u32* Top, std::ptrdiff_t Stride, i64 N, i64 r, u32* Ring,
                      const TDivisorU16& Div) {
    constexpr int Width = 4 * Groups;
    const __m128i Mul = _mm_set1_epi16(short(Div.Mul));
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Mask = _mm_set1_epi32(int(ColourMask));
    __m128i Sums[2 * Groups];
    for (auto& v : Sums) v = Zero;
    auto Load = [](const u32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto Add = [&](const u32* Row) {
        for (int g = 0; g < Groups; ++g) {
            const __m128i v = Load(Row + 4 * g);
            Sums[2 * g] = _mm_add_epi16(Sums[2 * g], _mm_unpacklo_epi8(v, Zero));
            Sums[2 * g + 1] = _mm_add_epi16(Sums[2 * g + 1], _mm_unpackhi_epi8(v, Zero));
        }
    };
    auto Subtract = [&](const u32* Row) {
        for (int g = 0; g < Groups; ++g) {
            const __m128i v = Load(Row + 4 * g);
            Sums[2 * g] = _mm_sub_epi16(Sums[2 * g], _mm_unpacklo_epi8(v, Zero));
            Sums[2 * g + 1] = _mm_sub_epi16(Sums[2 * g + 1], _mm_unpackhi_epi8(v, Zero));
        }
    };
    const i64 Pre = std::min(r, N);
    for (i64 k = 0; k < Pre; ++k) Add(Top + std::ptrdiff_t(k) * Stride);
    i64 Slot = 0;  // i mod (r + 1)
    for (i64 i = 0; i < N; ++i) {
        u32* Row = Top + std::ptrdiff_t(i) * Stride;
        u32* Saved = Ring + std::ptrdiff_t(Slot) * Width;  // row i - r - 1, then row i
        if (i - r - 1 >= 0) Subtract(Saved);
        if (i + r < N) Add(Top + std::ptrdiff_t(i + r) * Stride);
        for (int g = 0; g < Groups; ++g) {
            const __m128i Original = Load(Row + 4 * g);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Saved + 4 * g), Original);
            const __m128i qlo = Quotient(Sums[2 * g], Mul, Shift);
            const __m128i qhi = Quotient(Sums[2 * g + 1], Mul, Shift);
            const __m128i v = _mm_and_si128(_mm_packus_epi16(qlo, qhi), Mask);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + 4 * g), v);
        }
        if (++Slot == r + 1) Slot = 0;
    }
}

// Columns [0, Width) from Top, Width a multiple of four: strips of sixteen,
// then one narrower strip for the rest.
// Each strip filters only its stretches of rows with something lit.
template <int Groups>
void FilterLitStrip(u32* Top, std::ptrdiff_t Stride, i64 N, i64 r, u32* Ring,
                    const TDivisorU16& Div) {
    ForEachLitStretch(TRowsScan(Top, Stride, VectorPixels * Groups), N, r, [&](i64 a, i64 b) {
        FilterStripFixed<Groups>(Top + std::ptrdiff_t(a) * Stride, Stride, b - a, r, Ring, Div);
    });
}

void FilterStrips(u32* Top, std::ptrdiff_t Stride, i64 Width, i64 N, i64 r, u32* Ring,
                  const TDivisorU16& Div) {
    i64 x = 0;
    for (; x + MaxLanes <= Width; x += MaxLanes)
        FilterLitStrip<MaxGroups>(Top + x, Stride, N, r, Ring, Div);
    switch ((Width - x) / VectorPixels) {
        case 3: FilterLitStrip<3>(Top + x, Stride, N, r, Ring, Div); break;
        case 2: FilterLitStrip<2>(Top + x, Stride, N, r, Ring, Div); break;
        case 1: FilterLitStrip<1>(Top + x, Stride, N, r, Ring, Div); break;
        default: break;
    }
}

}  // namespace
}  // namespace lumenface::raster::fx
#endif  // LUMENFACE_SSE2
