// The vertical box filter over strips of adjacent columns in 16-bit lanes:
// the window sums of a strip's columns stay in registers while the strip is
// walked row by row, one band of rows at a time (BoxBands.h). One template
// serves 128-bit vectors (SSE2, TLanes128 here) and 256-bit ones (AVX2,
// FXAvx2.cpp's TLanes256): the same sums modulo 2^16 and the same
// reciprocals, so the same pixels.
//
// The rule: the plain filter of BoxScalar.h, column by column;
// tests/core/raster/FXTest.cpp (ColumnStripsDivideExactlyInEveryColumn,
// RandomRectanglesMatchTheReference, SparsePicturesMatchTheReference,
// StripsAdvancedBandByBandMatchTheReference) holds it there against
// support/RasterReference.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "BoxStripState.h"
#include "FXPixel.h"

#if LUMENFACE_SSE2
namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it (and FXAvx2.cpp) alone

// The operations the strips take from a vector of Pixels pixels. Unpacking
// and packing work within each 128-bit half, so they keep the pixels' order.
struct TLanes128 {
    using V = __m128i;
    static constexpr int Pixels = 4;
    // Rows ahead a strip asks for (AdvanceStrip); none: with SSE2 asking
    // was 3 to 9 % slower (tools/bench, Kernel/Blur_glow100).
    static constexpr i64 FetchAhead = 0;
    static V Load(const void* p) { return _mm_loadu_si128(static_cast<const V*>(p)); }
    static void Store(void* p, V v) { _mm_storeu_si128(static_cast<V*>(p), v); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Splat16(std::uint16_t m) { return _mm_set1_epi16(short(m)); }
    static V Splat32(u32 m) { return _mm_set1_epi32(int(m)); }
    static V Lo(V v) { return _mm_unpacklo_epi8(v, Zero()); }
    static V Hi(V v) { return _mm_unpackhi_epi8(v, Zero()); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Pack(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V Quotient(V s, V Mul, __m128i Shift) { return _mm_srl_epi16(_mm_mulhi_epu16(s, Mul), Shift); }
    static bool AllZero(V v) { return _mm_movemask_epi8(_mm_cmpeq_epi32(v, Zero())) == 0xFFFF; }
    static V ShiftRight8(V v) { return _mm_srli_epi16(v, 8); }
    static V ShiftLeft8(V v) { return _mm_slli_epi16(v, 8); }
    // Four vectors of four pixels: rows become columns.
    static void Transpose(V* v) {
        const V t0 = _mm_unpacklo_epi32(v[0], v[1]), t1 = _mm_unpacklo_epi32(v[2], v[3]);
        const V t2 = _mm_unpackhi_epi32(v[0], v[1]), t3 = _mm_unpackhi_epi32(v[2], v[3]);
        v[0] = _mm_unpacklo_epi64(t0, t1);
        v[1] = _mm_unpackhi_epi64(t0, t1);
        v[2] = _mm_unpacklo_epi64(t2, t3);
        v[3] = _mm_unpackhi_epi64(t2, t3);
    }
};

// A strip of Groups vectors of adjacent columns, advanced in place to the
// outputs the first Avail rows allow: output i needs rows up to i + r, so
// outputs [Next, Avail - r), or all left once Avail reaches the span's end.
// Ring holds (r + 1) rows of the strip: the original rows not yet out of
// every window. Outputs whose window is black (every pixel 0, top bytes
// included) are black already and are skipped; rows before the first one
// filtered since the start or the last skip (S.Written) are black or not
// there, so their slots in the ring, never written, are never read.
template <typename L, int Groups>
void AdvanceStrip(TStripState& S, u32* Ring, i64 Avail, i64 r, std::uint16_t DivMul, int DivShift) {
    using V = typename L::V;
    constexpr int Width = L::Pixels * Groups;
    const i64 N = S.Rows;
    const i64 Limit = Avail >= N ? N : Avail - r;
    if (S.Next >= Limit) return;
    const std::ptrdiff_t Stride = S.Stride;
    const V Mul = L::Splat16(DivMul);
    const __m128i Shift = _mm_cvtsi32_si128(DivShift);
    const V Mask = L::Splat32(ColourMask);
    V Sums[2 * Groups];
    for (int k = 0; k < 2 * Groups; ++k) Sums[k] = L::Load(S.Sums + k * sizeof(V) / 2);
    i64 LastLit = S.Started ? S.LastLit : -r - 2;  // the last row added with a pixel not 0
    const auto RowAt = [&](i64 k) { return S.Top + std::ptrdiff_t(k) * Stride; };
    const auto Add = [&](i64 k) {
        const u32* Row = RowAt(k);
        V Any = L::Zero();
        for (int g = 0; g < Groups; ++g) {
            const V v = L::Load(Row + L::Pixels * g);
            Any = L::Or(Any, v);
            Sums[2 * g] = L::Add16(Sums[2 * g], L::Lo(v));
            Sums[2 * g + 1] = L::Add16(Sums[2 * g + 1], L::Hi(v));
        }
        if (!L::AllZero(Any)) LastLit = k;
    };
    const auto Lit = [&](i64 k) {
        const u32* Row = RowAt(k);
        V Any = L::Zero();
        for (int g = 0; g < Groups; ++g) Any = L::Or(Any, L::Load(Row + L::Pixels * g));
        return !L::AllZero(Any);
    };
    // A strip's rows lie a frame's width apart, which the processor does
    // not fetch ahead by itself: the rows to add and to write a few rows
    // on are asked for early (every cache line of the strip's width).
    const auto Fetch = [&](i64 k) {
        const char* First = reinterpret_cast<const char*>(RowAt(k));
        for (int b = 0; b < Width * 4; b += 64) _mm_prefetch(First + b, _MM_HINT_T0);
        _mm_prefetch(First + Width * 4 - 1, _MM_HINT_T0);
    };
    if (!S.Started) {
        for (int k = 0; k < 2 * Groups; ++k) Sums[k] = L::Zero();
        for (i64 k = 0; k < std::min(r, N); ++k) Add(k);
        S.Started = true;
    }
    i64 i = S.Next, Slot = S.Slot, Written = S.Written;
    while (i < Limit) {
        if (LastLit < i - r - 1) {
            // Rows i - r - 1 .. i + r - 1 are black: the outputs up to r
            // before the next lit row stay as they are.
            const i64 End = std::min(N, Limit + r);
            i64 Next = i + r;
            while (Next < End && !Lit(Next)) ++Next;
            const i64 To = Next < End ? Next - r : Limit;
            Slot = (Slot + (To - i)) % (r + 1);
            i = Written = To;
            if (i == Limit) break;
        }
        u32* Row = RowAt(i);
        u32* Saved = Ring + std::ptrdiff_t(Slot) * Width;  // row i - r - 1, then row i
        if constexpr (L::FetchAhead > 0) {
            Fetch(std::min(i + L::FetchAhead, N - 1));
            Fetch(std::min(i + r + L::FetchAhead, N - 1));
        }
        if (i - r - 1 >= Written) {
            for (int g = 0; g < Groups; ++g) {
                const V v = L::Load(Saved + L::Pixels * g);
                Sums[2 * g] = L::Sub16(Sums[2 * g], L::Lo(v));
                Sums[2 * g + 1] = L::Sub16(Sums[2 * g + 1], L::Hi(v));
            }
        }
        if (i + r < N) Add(i + r);
        for (int g = 0; g < Groups; ++g) {
            L::Store(Saved + L::Pixels * g, L::Load(Row + L::Pixels * g));
            const V qlo = L::Quotient(Sums[2 * g], Mul, Shift);
            const V qhi = L::Quotient(Sums[2 * g + 1], Mul, Shift);
            L::Store(Row + L::Pixels * g, L::And(L::Pack(qlo, qhi), Mask));
        }
        ++i;
        if (++Slot == r + 1) Slot = 0;
    }
    for (int k = 0; k < 2 * Groups; ++k) L::Store(S.Sums + k * sizeof(V) / 2, Sums[k]);
    S.Next = i;
    S.Slot = Slot;
    S.LastLit = LastLit;
    S.Written = Written;
}

// The 128-bit strip of Pixels columns (4, 8, 12 or 16).
TStripAdvance StripAdvance128(int Pixels) {
    switch (Pixels / TLanes128::Pixels) {
        case 1: return AdvanceStrip<TLanes128, 1>;
        case 2: return AdvanceStrip<TLanes128, 2>;
        case 3: return AdvanceStrip<TLanes128, 3>;
        default: return AdvanceStrip<TLanes128, 4>;
    }
}

}  // namespace
}  // namespace lumenface::raster::fx
#endif  // LUMENFACE_SSE2
