// The black stretches the box filter skips, and the scans that find lit
// elements in a span.
//
// The rule: filtering only the stretches gives the pixels of filtering the
// whole span; tests/core/raster/FXTest.cpp (SparsePicturesMatchTheReference,
// LitPixelsJustWithinAndBeyondReachMatchTheReference) holds every path to
// it against the window by window reference in support/RasterReference.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FXPixel.h"

namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it alone

// Black stretches. A box filter of black is black: output i can differ from
// the pixel already there only when an element within r of it is lit (not
// black), an element being one pixel of a span, or one row of a group of
// columns filtered together, and black meaning the whole 32-bit value is 0
// (a pixel with a top byte and no colour is still rewritten, top byte 0).
// ForEachLitStretch hands the filter the stretches [a, b) of a span of N
// elements that hold every output that can change: from r before a lit
// element to r after the next, cut at the span's ends, with stretches
// parted where a dark run of at least MinDark >= 2r elements lies between
// two lit ones. Filtering a stretch as a span of its own gives the outputs
// of the whole span: what its windows lose beyond its ends is black (the
// span's own ends stay the ends). Stretches do not overlap, and no window
// of one reaches the pixels another writes.

template <typename TScan>
struct TLitLoops {
    // First lit element of [From, To), or To.
    i64 FirstLit(i64 From, i64 To) const {
        const TScan& S = static_cast<const TScan&>(*this);
        while (From < To && !S.Lit(From)) ++From;
        return From;
    }
    // Last lit element of [From, To), or From - 1.
    i64 LastLit(i64 From, i64 To) const {
        const TScan& S = static_cast<const TScan&>(*this);
        while (To > From && !S.Lit(To - 1)) --To;
        return To - 1;
    }
};

// Pixels one apart: sixteen, then four at a time where SSE2 is there.
struct TPixelScan {
    const u32* P;
    explicit TPixelScan(const u32* First) : P(First) {}
    bool Lit(i64 i) const { return P[i] != 0; }
    i64 FirstLit(i64 From, i64 To) const {
#if LUMENFACE_SSE2
        for (; To - From >= 16; From += 16)
            if (!Black16(P + From)) break;
        for (; To - From >= 4; From += 4)
            if (!Black4(P + From)) break;
#endif
        while (From < To && P[From] == 0) ++From;
        return From;
    }
    i64 LastLit(i64 From, i64 To) const {
#if LUMENFACE_SSE2
        for (; To - From >= 16; To -= 16)
            if (!Black16(P + To - 16)) break;
        for (; To - From >= 4; To -= 4)
            if (!Black4(P + To - 4)) break;
#endif
        while (To > From && P[To - 1] == 0) --To;
        return To - 1;
    }
};

// Pixels Step apart (one column).
struct TStridedScan : TLitLoops<TStridedScan> {
    const u32* P;
    std::ptrdiff_t Step;
    TStridedScan(const u32* First, std::ptrdiff_t Stride) : P(First), Step(Stride) {}
    bool Lit(i64 i) const { return P[std::ptrdiff_t(i) * Step] != 0; }
};

// Rows of Width adjacent pixels, Stride apart: lit when any pixel is.
struct TRowsScan : TLitLoops<TRowsScan> {
    const u32* Top;
    std::ptrdiff_t Stride;
    i64 Width;
    TRowsScan(const u32* First, std::ptrdiff_t RowStride, i64 W) : Top(First), Stride(RowStride), Width(W) {}
    bool Lit(i64 i) const {
        const u32* Row = Top + std::ptrdiff_t(i) * Stride;
        u32 Any = 0;
#if LUMENFACE_SSE2
        const i64 Whole = Width - Width % 4;
        __m128i v = _mm_setzero_si128();
        for (i64 x = 0; x < Whole; x += 4)
            v = _mm_or_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + x)));
        Any = u32(_mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) ^ 0xFFFF);
#else
        const i64 Whole = 0;
#endif
        for (i64 x = Whole; x < Width; ++x) Any |= Row[x];
        return Any != 0;
    }
};

// Smallest dark run worth a cut: a cut saves the outputs of the run's middle
// beyond 2r and costs a new start.
inline i64 MinDarkRun(i64 r) { return 2 * r + 1; }

template <typename TScan, typename TFilter>
void ForEachLitStretch(const TScan& S, i64 N, i64 r, TFilter&& Filter) {
    i64 Start = S.FirstLit(0, N);
    if (Start == N) return;
    const i64 End = S.LastLit(Start, N);  // lit, >= Start
    const i64 MinDark = MinDarkRun(r);
    // q: the last element known lit since Start; (q, Dark] known black. A
    // dark run of MinDark after q ends before End, so it needs q + MinDark
    // < End, and it holds q + MinDark: probing there skips MinDark elements
    // at a time while the span is lit.
    i64 q = Start, Dark = Start;
    while (End - q > MinDark) {
        const i64 p = q + MinDark;
        if (S.Lit(p)) {
            q = Dark = p;
            continue;
        }
        const i64 l = S.LastLit(Dark + 1, p);
        if (l > Dark) {
            q = l;
            Dark = p;
            continue;
        }
        // (q, p] is black: a stretch ends r after q.
        Filter(std::max<i64>(Start - r, 0), q + r + 1);
        Start = q = Dark = S.FirstLit(p + 1, End + 1);
    }
    Filter(std::max<i64>(Start - r, 0), std::min<i64>(End + r + 1, N));
}

}  // namespace
}  // namespace lumenface::raster::fx
