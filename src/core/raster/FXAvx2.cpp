// The 256-bit kernels (FXAvx2.h): eight pixels a vector where the 128-bit
// kernels take four, the same sums modulo 2^16 and the same reciprocals, so
// the same pixels. This file alone is built for AVX2; everything it defines or takes
// from the shared kernel headers has internal linkage, so no other file can
// end up with a copy built for AVX2.
#include "FXAvx2.h"

#include "Sse2.h"

#if LUMENFACE_SSE2 && defined(__AVX2__)
#include <immintrin.h>

// The 128-bit kernels serve the rest of a span or strip; the ones this file
// does not call are not wanted here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include "BoxDivision.h"
#include "BoxRunningSums.h"
#include "BoxStrips.h"
#include "FXPixel.h"
#include "LitStretches.h"
#pragma GCC diagnostic pop

namespace lumenface::raster::avx2 {
namespace {

using namespace raster::fx;

inline __m256i Load8(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store8(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

inline __m256i Quotient8(__m256i s, __m256i Mul, __m128i Shift) {
    return _mm256_srl_epi16(_mm256_mulhi_epu16(s, Mul), Shift);
}

// A strip of 8 * Groups adjacent columns (8, 16 or 32) filtered vertically
// in place, as BoxStrips.h's FilterStripFixed does four at a time. Within
// each 128-bit half, unpacking and packing keep the pixels' order. Strips of
// 32 walk the rows of a frame half as often as those of 16: the walk down
// the rows, a page apart at 4K, costs more than the sums.
template <int Groups>
void FilterStripFixed8(u32* Top, std::ptrdiff_t Stride, i64 N, i64 r, u32* Ring, const TDivisorU16& Div) {
    constexpr int Width = 8 * Groups;
    const __m256i Mul = _mm256_set1_epi16(short(Div.Mul));
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const __m256i Zero = _mm256_setzero_si256();
    const __m256i Mask = _mm256_set1_epi32(int(ColourMask));
    __m256i Sums[2 * Groups];
    for (auto& v : Sums) v = Zero;
    auto Add = [&](const u32* Row) {
        for (int g = 0; g < Groups; ++g) {
            const __m256i v = Load8(Row + 8 * g);
            Sums[2 * g] = _mm256_add_epi16(Sums[2 * g], _mm256_unpacklo_epi8(v, Zero));
            Sums[2 * g + 1] = _mm256_add_epi16(Sums[2 * g + 1], _mm256_unpackhi_epi8(v, Zero));
        }
    };
    auto Subtract = [&](const u32* Row) {
        for (int g = 0; g < Groups; ++g) {
            const __m256i v = Load8(Row + 8 * g);
            Sums[2 * g] = _mm256_sub_epi16(Sums[2 * g], _mm256_unpacklo_epi8(v, Zero));
            Sums[2 * g + 1] = _mm256_sub_epi16(Sums[2 * g + 1], _mm256_unpackhi_epi8(v, Zero));
        }
    };
    const i64 Pre = r < N ? r : N;
    for (i64 k = 0; k < Pre; ++k) Add(Top + std::ptrdiff_t(k) * Stride);
    i64 Slot = 0;  // i mod (r + 1)
    for (i64 i = 0; i < N; ++i) {
        u32* Row = Top + std::ptrdiff_t(i) * Stride;
        u32* Saved = Ring + std::ptrdiff_t(Slot) * Width;  // row i - r - 1, then row i
        if (i - r - 1 >= 0) Subtract(Saved);
        if (i + r < N) Add(Top + std::ptrdiff_t(i + r) * Stride);
        for (int g = 0; g < Groups; ++g) {
            Store8(Saved + 8 * g, Load8(Row + 8 * g));
            const __m256i qlo = Quotient8(Sums[2 * g], Mul, Shift);
            const __m256i qhi = Quotient8(Sums[2 * g + 1], Mul, Shift);
            Store8(Row + 8 * g, _mm256_and_si256(_mm256_packus_epi16(qlo, qhi), Mask));
        }
        if (++Slot == r + 1) Slot = 0;
    }
}

template <int Groups>
void FilterLitStrip8(u32* Top, std::ptrdiff_t Stride, i64 N, i64 r, u32* Ring, const TDivisorU16& Div) {
    ForEachLitStretch(TRowsScan(Top, Stride, 8 * Groups), N, r, [&](i64 a, i64 b) {
        FilterStripFixed8<Groups>(Top + std::ptrdiff_t(a) * Stride, Stride, b - a, r, Ring, Div);
    });
}

// BoxRunningSums.h's EmitWindowSums for adjacent pixels, eight at a time;
// the rest through it.
void EmitWindowSums8(const u64* Pre, u32* Dst, i64 N, i64 r, const TDivisorU16& Div) {
    const __m256i Mul = _mm256_set1_epi16(short(Div.Mul));
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const __m256i Mask = _mm256_set1_epi32(int(ColourMask));
    const u64* Lo = Pre;
    const u64* Hi = Pre + 2 * r + 1;
    i64 i = 0;
    for (; i + 8 <= N; i += 8) {
        const __m256i q0 = Quotient8(_mm256_sub_epi16(Load8(Hi + i), Load8(Lo + i)), Mul, Shift);
        const __m256i q1 = Quotient8(_mm256_sub_epi16(Load8(Hi + i + 4), Load8(Lo + i + 4)), Mul, Shift);
        // Packing within halves gives pixels 0, 1, 4, 5 | 2, 3, 6, 7.
        const __m256i v = _mm256_permute4x64_epi64(_mm256_packus_epi16(q0, q1), 0xD8);
        Store8(Dst + i, _mm256_and_si256(v, Mask));
    }
    if (i < N) EmitWindowSums(Pre + i, Dst + i, 1, N - i, r, Div);
}

}  // namespace

std::uint64_t ScaleRunMul16(std::uint32_t* Pixels, std::uint64_t Count, std::uint16_t Mul) {
    const __m256i M = _mm256_set1_epi16(short(Mul));
    const __m256i Zero = _mm256_setzero_si256();
    const __m256i Mask = _mm256_set1_epi32(int(ColourMask));
    std::uint64_t i = 0;
    for (; i + 8 <= Count; i += 8) {
        const __m256i v = Load8(Pixels + i);
        const __m256i lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(v, Zero), M);
        const __m256i hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(v, Zero), M);
        Store8(Pixels + i, _mm256_and_si256(_mm256_packus_epi16(lo, hi), Mask));
    }
    return i;
}

void FilterStrips(std::uint32_t* Top, std::ptrdiff_t Stride, std::int64_t Width, std::int64_t N,
                  std::int64_t R, std::uint32_t* Ring) {
    const TDivisorU16 Div(2 * R + 1);
    i64 x = 0;
    for (; x + 32 <= Width; x += 32) FilterLitStrip8<4>(Top + x, Stride, N, R, Ring, Div);
    if (x + 16 <= Width) {
        FilterLitStrip8<2>(Top + x, Stride, N, R, Ring, Div);
        x += 16;
    }
    if (x + 8 <= Width) {
        FilterLitStrip8<1>(Top + x, Stride, N, R, Ring, Div);
        x += 8;
    }
    if (x < Width) FilterLitStrip<1>(Top + x, Stride, N, R, Ring, Div);  // four columns
}

void FilterLitRow(std::uint32_t* First, std::int64_t N, std::int64_t R, std::uint64_t* Pre) {
    const TDivisorU16 Div(2 * R + 1);
    // The running sums carry from pixel to pixel: 128 bits at a time keep
    // that chain shortest; the outputs do not depend on each other.
    ForEachLitStretch(TPixelScan(First), N, R, [&](i64 a, i64 b) {
        FillRunningSums(First + a, 1, b - a, R, Pre);
        EmitWindowSums8(Pre, First + a, b - a, R, Div);
    });
}

}  // namespace lumenface::raster::avx2
#endif
