// The vertical box filter over single columns, each with spans of its own
// rows, sixteen neighbours at a time in 16-bit lanes (SSE2): what a columns
// rectangle leaves over after its strips of four, and all of a rectangle
// narrower than four.
//
// The rule: the plain filter of BoxScalar.h, span by span;
// tests/core/raster/FXTest.cpp (NarrowColumnsOfDifferentSpansMatchTheReference,
// NarrowColumnsAtTheSurfaceEdges) holds it there against
// support/RasterReference.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BoxDivision.h"
#include "BoxRunningSums.h"
#include "LitStretches.h"

#if LUMENFACE_SSE2
namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it alone

// Column spans one pixel wide, of 4 * Groups adjacent columns (at most
// sixteen) from Base (row 0), filtered together row by row: lane j is the
// column Base + j with its own span of rows [Top[j], Bottom[j]) (empty when
// Top[j] >= Bottom[j]). The walk covers rows [U0, U1), the union of the
// spans; each lane sees its pixels masked to zero outside its span, which is
// the box filter cut off at the span's ends, and only pixels inside a lane's
// span are changed. Ring holds (r + 1) * 4 * Groups pixels: the masked
// original rows not yet out of every window.
template <int Groups>
void FilterColumnLanes(u32* Base, std::ptrdiff_t Stride, const std::int32_t* Top,
                       const std::int32_t* Bottom, std::int32_t U0, std::int32_t U1, i64 r,
                       u32* Ring, const TDivisorU16& Div) {
    constexpr int Width = 4 * Groups;
    const __m128i Mul = _mm_set1_epi16(short(Div.Mul));
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Colour = _mm_set1_epi32(int(ColourMask));
    __m128i Sums[2 * Groups], Tops[Groups], Bottoms[Groups];
    for (auto& v : Sums) v = Zero;
    for (int g = 0; g < Groups; ++g) {
        Tops[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Top + 4 * g));
        Bottoms[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bottom + 4 * g));
    }
    auto Load = [](const u32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    // All ones in the lanes whose span holds row y.
    auto InSpan = [&](int g, __m128i y) {
        return _mm_andnot_si128(_mm_cmpgt_epi32(Tops[g], y), _mm_cmpgt_epi32(Bottoms[g], y));
    };
    auto AddMasked = [&](std::int32_t y) {
        const u32* Row = Base + std::ptrdiff_t(y) * Stride;
        const __m128i yv = _mm_set1_epi32(y);
        for (int g = 0; g < Groups; ++g) {
            const __m128i v = _mm_and_si128(Load(Row + 4 * g), InSpan(g, yv));
            Sums[2 * g] = _mm_add_epi16(Sums[2 * g], _mm_unpacklo_epi8(v, Zero));
            Sums[2 * g + 1] = _mm_add_epi16(Sums[2 * g + 1], _mm_unpackhi_epi8(v, Zero));
        }
    };
    const i64 Rows = i64(U1) - U0;
    const i64 Pre = std::min(r, Rows);
    for (i64 k = 0; k < Pre; ++k) AddMasked(std::int32_t(U0 + k));
    i64 Slot = 0;  // (y - U0) mod (r + 1)
    for (i64 i = 0; i < Rows; ++i) {
        const std::int32_t y = std::int32_t(U0 + i);
        u32* Row = Base + std::ptrdiff_t(y) * Stride;
        u32* Saved = Ring + std::ptrdiff_t(Slot) * Width;  // row y - r - 1, then row y
        if (i - r - 1 >= 0) {
            for (int g = 0; g < Groups; ++g) {
                const __m128i v = Load(Saved + 4 * g);
                Sums[2 * g] = _mm_sub_epi16(Sums[2 * g], _mm_unpacklo_epi8(v, Zero));
                Sums[2 * g + 1] = _mm_sub_epi16(Sums[2 * g + 1], _mm_unpackhi_epi8(v, Zero));
            }
        }
        if (i + r < Rows) AddMasked(std::int32_t(y + r));
        const __m128i yv = _mm_set1_epi32(y);
        for (int g = 0; g < Groups; ++g) {
            const __m128i Original = Load(Row + 4 * g);
            const __m128i In = InSpan(g, yv);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Saved + 4 * g), _mm_and_si128(Original, In));
            const __m128i qlo = Quotient(Sums[2 * g], Mul, Shift);
            const __m128i qhi = Quotient(Sums[2 * g + 1], Mul, Shift);
            const __m128i v = _mm_and_si128(_mm_packus_epi16(qlo, qhi), Colour);
            const __m128i Out = _mm_or_si128(_mm_and_si128(In, v), _mm_andnot_si128(In, Original));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + 4 * g), Out);
        }
        if (++Slot == r + 1) Slot = 0;
    }
}

// Rows of a group of lanes (as FilterColumnLanes takes them, element i the
// row U0 + i): lit when a lane has a lit pixel inside its own span.
struct TLaneScan : TLitLoops<TLaneScan> {
    const u32* Base;
    std::ptrdiff_t Stride;
    int Groups;
    std::int32_t U0;
    __m128i Tops[MaxGroups], Bottoms[MaxGroups];
    TLaneScan(const u32* First, std::ptrdiff_t RowStride, int G, const std::int32_t* Top,
              const std::int32_t* Bottom, std::int32_t FirstRow)
        : Base(First), Stride(RowStride), Groups(G), U0(FirstRow) {
        for (int g = 0; g < Groups; ++g) {
            Tops[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Top + 4 * g));
            Bottoms[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bottom + 4 * g));
        }
    }
    bool Lit(i64 i) const {
        const std::int32_t y = std::int32_t(U0 + i);
        const u32* Row = Base + std::ptrdiff_t(y) * Stride;
        const __m128i Zero = _mm_setzero_si128();
        __m128i v = Zero;
        // A black row needs no masks.
        for (int g = 0; g < Groups; ++g)
            v = _mm_or_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + 4 * g)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, Zero)) == 0xFFFF) return false;
        const __m128i yv = _mm_set1_epi32(y);
        v = Zero;
        for (int g = 0; g < Groups; ++g) {
            const __m128i In = _mm_andnot_si128(_mm_cmpgt_epi32(Tops[g], yv), _mm_cmpgt_epi32(Bottoms[g], yv));
            v = _mm_or_si128(v, _mm_and_si128(In, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + 4 * g))));
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) != 0xFFFF;
    }
};

// One pixel column of a span of rows: what a rectangle leaves over after its
// strips of four, and all of a rectangle narrower than four.
struct TColumnSpan {
    std::int32_t X, Top, Bottom;
};

// Up to sixteen adjacent columns filtered together: 4 * Groups lanes from
// column Base, lane j with the span [Top[j], Bottom[j]) of its rows (empty
// when Top[j] >= Bottom[j]), the union of the spans within rows [U0, U1).
struct TLaneGroup {
    std::int32_t Base = 0;
    int Groups = 0;
    std::int32_t U0 = 0, U1 = 0;
    std::int32_t Top[MaxLanes], Bottom[MaxLanes];
};

// The next group of the sorted spans: the leftmost column not yet done
// (from First on) gives its first span not yet done, the anchor, and each
// column within Widest groups of it joins with its first span not yet done
// when that overlaps the anchor's rows. Next[k] is the first span not yet
// done of the column that starts at index k (only read at column starts).
// Returns false when no span is left.
bool TakeGroup(const std::vector<TColumnSpan>& Spans, std::vector<std::size_t>& Next,
               std::size_t& First, int Widest, std::int32_t Width, TLaneGroup& G) {
    while (First < Spans.size() &&
           (Next[First] == Spans.size() || Spans[Next[First]].X != Spans[First].X)) {
        while (++First < Spans.size() && Spans[First].X == Spans[First - 1].X) {
        }
    }
    if (First == Spans.size()) return false;
    const TColumnSpan Anchor = Spans[Next[First]++];
    const std::int32_t x0 = Anchor.X;
    const std::int32_t xEnd = std::min(x0 + VectorPixels * Widest, Width);
    std::int32_t Last = x0;
    G.U0 = Anchor.Top;
    G.U1 = Anchor.Bottom;
    std::size_t Col = First;  // start of the column being looked at
    // Columns are visited left to right; lanes are filled after the base
    // is known.
    TColumnSpan Taken[MaxLanes];
    int Count = 0;
    Taken[Count++] = Anchor;
    for (;;) {
        std::size_t End = Col;
        while (End < Spans.size() && Spans[End].X == Spans[Col].X) ++End;
        Col = End;
        if (Col == Spans.size() || Spans[Col].X >= xEnd) break;
        const std::size_t n = Next[Col];
        if (n == Spans.size() || Spans[n].X != Spans[Col].X) continue;
        const TColumnSpan& c = Spans[n];
        if (c.Top >= Anchor.Bottom || c.Bottom <= Anchor.Top) continue;
        Taken[Count++] = c;
        ++Next[Col];
        Last = c.X;
        G.U0 = std::min(G.U0, c.Top);
        G.U1 = std::max(G.U1, c.Bottom);
    }
    G.Groups = (Last - x0) / VectorPixels + 1;
    G.Base = std::min(x0, Width - VectorPixels * G.Groups);
    for (int j = 0; j < VectorPixels * G.Groups; ++j) G.Top[j] = G.Bottom[j] = 0;
    for (int k = 0; k < Count; ++k) {
        G.Top[Taken[k].X - G.Base] = Taken[k].Top;
        G.Bottom[Taken[k].X - G.Base] = Taken[k].Bottom;
    }
    return true;
}

// A group's lanes, only the stretches of rows where some lane has a lit
// pixel of its own span.
void FilterLaneGroup(const TPixelSurface& Surface, const TLaneGroup& G, i64 r, u32* Ring,
                     const TDivisorU16& Div) {
    const std::ptrdiff_t Stride = Surface.Stride;
    u32* p = Surface.Bits + G.Base;
    const std::int32_t* T = G.Top;
    const std::int32_t* B = G.Bottom;
    const TLaneScan Scan(p, Stride, G.Groups, T, B, G.U0);
    ForEachLitStretch(Scan, i64(G.U1) - G.U0, r, [&](i64 a, i64 b) {
        const std::int32_t y0 = std::int32_t(G.U0 + a), y1 = std::int32_t(G.U0 + b);
        switch (G.Groups) {
            case 1: FilterColumnLanes<1>(p, Stride, T, B, y0, y1, r, Ring, Div); break;
            case 2: FilterColumnLanes<2>(p, Stride, T, B, y0, y1, r, Ring, Div); break;
            case 3: FilterColumnLanes<3>(p, Stride, T, B, y0, y1, r, Ring, Div); break;
            default: FilterColumnLanes<MaxGroups>(p, Stride, T, B, y0, y1, r, Ring, Div); break;
        }
    });
}

// Filters the column spans (any order, none overlapping another) in groups
// of up to sixteen adjacent columns (see TakeGroup). Spans are sorted here;
// Next is the grouping's order, storage the caller keeps.
// Ring holds (r + 1) * MaxLanes pixels; Pre serves surfaces narrower than a
// vector, span by span.
void FilterColumnSpans(const TPixelSurface& Surface, std::vector<TColumnSpan>& Spans,
                       std::vector<std::size_t>& Next, i64 r, u32* Ring, u64* Pre,
                       const TDivisorU16& Div) {
    std::sort(Spans.begin(), Spans.end(), [](const TColumnSpan& a, const TColumnSpan& b) {
        return a.X != b.X ? a.X < b.X : a.Top < b.Top;
    });
    const std::ptrdiff_t Stride = Surface.Stride;
    const int Widest = int(std::min<std::int32_t>(MaxGroups, Surface.Width / VectorPixels));
    if (Widest == 0) {
        for (const TColumnSpan& c : Spans)
            FilterLitSpanRunning(Surface.Bits + std::ptrdiff_t(c.Top) * Stride + c.X, Stride,
                                 i64(c.Bottom) - c.Top, r, Pre, Div);
        return;
    }
    Next.resize(Spans.size());  // the caller's, kept from call to call
    for (std::size_t k = 0; k < Spans.size(); ++k) Next[k] = k;
    std::size_t First = 0;  // first column with spans left
    TLaneGroup Group;
    while (TakeGroup(Spans, Next, First, Widest, Surface.Width, Group))
        FilterLaneGroup(Surface, Group, r, Ring, Div);
}

}  // namespace
}  // namespace lumenface::raster::fx
#endif  // LUMENFACE_SSE2
