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
#include "BoxRowGroups.h"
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

// BoxStrips.h's lanes, eight pixels a vector.
struct TLanes256 {
    using V = __m256i;
    static constexpr int Pixels = 8;
    // Asking for the strips' rows two rows ahead: the blur 5 to 14 % faster
    // at 1920 x 1080 and 3840 x 2160 (tools/bench, Kernel/Blur_glow100).
    static constexpr i64 FetchAhead = 2;
    static V Load(const void* p) { return Load8(p); }
    static void Store(void* p, V v) { Store8(p, v); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Splat16(std::uint16_t m) { return _mm256_set1_epi16(short(m)); }
    static V Splat32(u32 m) { return _mm256_set1_epi32(int(m)); }
    static V Lo(V v) { return _mm256_unpacklo_epi8(v, Zero()); }
    static V Hi(V v) { return _mm256_unpackhi_epi8(v, Zero()); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Pack(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    static V Quotient(V s, V Mul, __m128i Shift) { return _mm256_srl_epi16(_mm256_mulhi_epu16(s, Mul), Shift); }
    static bool AllZero(V v) { return _mm256_testz_si256(v, v) != 0; }
    static V ShiftRight8(V v) { return _mm256_srli_epi16(v, 8); }
    static V ShiftLeft8(V v) { return _mm256_slli_epi16(v, 8); }
    // Eight vectors of eight pixels: rows become columns, in 4 x 4 blocks
    // within the halves, then the halves exchanged.
    static void Transpose(V* v) {
        V t[8], u[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; k += 2) {
            t[k] = _mm256_unpacklo_epi32(v[k], v[k + 1]);
            t[k + 1] = _mm256_unpackhi_epi32(v[k], v[k + 1]);
        }
#pragma GCC unroll 8
        for (int k = 0; k < 8; k += 4) {
            u[k] = _mm256_unpacklo_epi64(t[k], t[k + 2]);
            u[k + 1] = _mm256_unpackhi_epi64(t[k], t[k + 2]);
            u[k + 2] = _mm256_unpacklo_epi64(t[k + 1], t[k + 3]);
            u[k + 3] = _mm256_unpackhi_epi64(t[k + 1], t[k + 3]);
        }
#pragma GCC unroll 8
        for (int c = 0; c < 4; ++c) {
            v[c] = _mm256_permute2x128_si256(u[c], u[c + 4], 0x20);
            v[c + 4] = _mm256_permute2x128_si256(u[c], u[c + 4], 0x31);
        }
    }
};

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
        const __m256i q0 = TLanes256::Quotient(_mm256_sub_epi16(Load8(Hi + i), Load8(Lo + i)), Mul, Shift);
        const __m256i q1 =
            TLanes256::Quotient(_mm256_sub_epi16(Load8(Hi + i + 4), Load8(Lo + i + 4)), Mul, Shift);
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

TStripAdvance StripAdvance(int Pixels) {
    switch (Pixels) {
        case 8: return AdvanceStrip<TLanes256, 1>;
        case 16: return AdvanceStrip<TLanes256, 2>;
        default: return AdvanceStrip<TLanes256, 4>;
    }
}

void FilterLitRows(std::uint32_t* First, std::ptrdiff_t Stride, std::int64_t N, std::int64_t R,
                   std::uint32_t* Columns) {
    FilterLitRowGroup<TLanes256>(First, Stride, N, R, Columns, TDivisorU16(2 * R + 1));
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
