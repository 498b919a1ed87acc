// The box filter through running sums in 16-bit lanes (SSE2): the rows of
// the horizontal pass, and columns on surfaces narrower than a vector.
//
// The rule: the plain filter of BoxScalar.h; tests/core/raster/FXTest.cpp
// (RowsAndNarrowColumnsDivideExactlyThroughRunningSums and the reference
// comparisons) holds it there against support/RasterReference.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BoxDivision.h"
#include "LitStretches.h"

#if LUMENFACE_SSE2
namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it alone

// Window sums as differences of running sums. Running sums are kept per
// channel modulo 2^16; a window's sum is at most 255 * D <= 65535, so the
// difference of two running sums is the window's sum exactly. Pre holds
// N + 2r + 3 entries of four 16-bit lanes: r + 1 zeros (the sums before the
// span), the N running sums, then copies of the last (the window cut off at
// the span's end). Output i is Pre[i + 2r + 1] - Pre[i]: no phases, and no
// output waits for the one before it. The zeros at the front are never
// written here: the caller clears them once per pass.
inline __m128i Both(__m128i v) { return _mm_unpacklo_epi64(v, v); }

// Running sums of N pixels, Step pixels apart.
void FillRunningSums(const u32* Src, std::ptrdiff_t Step, i64 N, i64 r, u64* Pre) {
    const __m128i Zero = _mm_setzero_si128();
    u64* Q = Pre + r + 1;
    __m128i Carry = Zero;  // the running sum so far, in both halves
    i64 j = 0;
    if (Step == 1) {
        for (; j + 4 <= N; j += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + j));
            __m128i a = _mm_unpacklo_epi8(v, Zero);  // pixels j, j + 1
            __m128i b = _mm_unpackhi_epi8(v, Zero);  // pixels j + 2, j + 3
            a = _mm_add_epi16(a, _mm_slli_si128(a, 8));
            b = _mm_add_epi16(b, _mm_slli_si128(b, 8));
            b = _mm_add_epi16(b, _mm_shuffle_epi32(a, 0xEE));
            a = _mm_add_epi16(a, Carry);
            b = _mm_add_epi16(b, Carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Q + j), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Q + j + 2), b);
            Carry = _mm_shuffle_epi32(b, 0xEE);
        }
    }
    for (; j < N; ++j) {
        Carry = _mm_add_epi16(Carry, Both(Widen(Src[std::ptrdiff_t(j) * Step])));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Q + j), Carry);
    }
    for (i64 k = 0; k <= r; k += 2) _mm_storeu_si128(reinterpret_cast<__m128i*>(Q + N + k), Carry);
}

// The N outputs from the running sums, Step pixels apart.
void EmitWindowSums(const u64* Pre, u32* Dst, std::ptrdiff_t Step, i64 N, i64 r,
                    const TDivisorU16& Div) {
    const __m128i Mul = _mm_set1_epi16(short(Div.Mul));
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Mask = _mm_set1_epi32(int(ColourMask));
    const u64* Lo = Pre;
    const u64* Hi = Pre + 2 * r + 1;
    auto Load = [](const u64* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    i64 i = 0;
    for (; i + 4 <= N; i += 4) {
        const __m128i q0 = Quotient(_mm_sub_epi16(Load(Hi + i), Load(Lo + i)), Mul, Shift);
        const __m128i q1 = Quotient(_mm_sub_epi16(Load(Hi + i + 2), Load(Lo + i + 2)), Mul, Shift);
        const __m128i v = _mm_and_si128(_mm_packus_epi16(q0, q1), Mask);
        if (Step == 1) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), v);
        } else {
            u32* d = Dst + std::ptrdiff_t(i) * Step;
            d[0] = u32(_mm_cvtsi128_si32(v));
            d[Step] = u32(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 0x55)));
            d[2 * Step] = u32(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 0xAA)));
            d[3 * Step] = u32(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 0xFF)));
        }
    }
    for (; i < N; ++i) {
        const __m128i s = _mm_sub_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Hi + i)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Lo + i)));
        const __m128i q = Quotient(s, Mul, Shift);
        Dst[std::ptrdiff_t(i) * Step] = u32(_mm_cvtsi128_si32(_mm_packus_epi16(q, Zero))) & ColourMask;
    }
}

// One span of N pixels, Step apart, filtered in place through Pre.
void FilterSpanRunning(u32* First, std::ptrdiff_t Step, i64 N, i64 r, u64* Pre,
                       const TDivisorU16& Div) {
    FillRunningSums(First, Step, N, r, Pre);
    EmitWindowSums(Pre, First, Step, N, r, Div);
}

// The same, over the span's lit stretches only.
void FilterLitSpanRunning(u32* First, std::ptrdiff_t Step, i64 N, i64 r, u64* Pre,
                          const TDivisorU16& Div) {
    auto Filter = [&](i64 a, i64 b) {
        FilterSpanRunning(First + std::ptrdiff_t(a) * Step, Step, b - a, r, Pre, Div);
    };
    if (Step == 1)
        ForEachLitStretch(TPixelScan(First), N, r, Filter);
    else
        ForEachLitStretch(TStridedScan(First, Step), N, r, Filter);
}

}  // namespace
}  // namespace lumenface::raster::fx
#endif  // LUMENFACE_SSE2
