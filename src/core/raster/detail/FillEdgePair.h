// The fill's two-edge path: rows with exactly two active edges (a convex
// outline's usual case), written straight into the surface while no edge
// enters or leaves and the two stay apart: the left edge's x range on a row
// lies strictly left of the right edge's, so every subrow has one span. A
// pixel column i then holds CR(i) - CL(i) cells, CE(i) = sum over the
// subrows of clamp(x - i * F, 0, F) for edge E (F * F left of the edge's
// columns, 0 right of them), so between the columns that crossings fall in
// the coverage is constant and written as a run. The one or two partial
// pixels at each end are worked out directly from the edges' crossings.
//
// The rule: the same cell counts as the subrow path (fill.cpp), held by
// tests/core/raster/fillTest.cpp against support/RasterReference.h on the
// faces' hands and segments and on random polygons.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "FillCoverage.h"

// The fill's own pieces: fill.cpp alone includes them, and its own
// translation unit alone uses them (internal linkage, for the inliner).
namespace lumenface::raster::fill::detail {
namespace {

// How many rows ahead the two-edge rows prefetch the pixels they blend.
constexpr i64 PrefetchRows = 4;

// K: the factor when it is known at compile time (the faces' 6), else 0.
template <typename TMath, typename TCount, i64 K>
class TEdgePairOf {
public:
    // Rows y .. of the two edges of Active, at most MaxRows. Returns the
    // number of rows done; 0 when the first is not apart or both edges are
    // vertical (the whole-row path does those rows at once); the edges are
    // then untouched.
    static i64 Rows(const TCoverage<TMath, TCount>& C, TVec<TEdge>& Active, i64 y, i64 MaxRows) {
        TEdge* PL = &Active[0];
        TEdge* PR = &Active[1];
        if (PR->X < PL->X) std::swap(PL, PR);
        if ((IsVertical(*PL) && IsVertical(*PR)) || MaxRows <= 0) return 0;
        const TEdgePairOf P(C);
        TEdge L = *PL, R = *PR;
        i64 Rows = 0;
        for (; Rows < MaxRows; ++Rows) {
            const i64 la = L.X, lb = LastSubrowX(L, P.Factor());
            const i64 ra = R.X, rb = LastSubrowX(R, P.Factor());
            if (std::max(la, lb) >= std::min(ra, rb)) break;
            // Row, indexed by relative column.
            std::uint32_t* Row = P.Surface.Bits + std::ptrdiff_t(y + Rows) * P.Surface.Stride + P.Cols.Base;
            i64 cla, clb, cra, crb, r;
            P.Col(la, cla, r);
            P.Col(lb, clb, r);
            P.Col(ra, cra, r);
            P.Col(rb, crb, r);
            const TEnds Ends{std::min(cla, clb), std::max(cla, clb), std::min(cra, crb),
                             std::max(cra, crb)};
#if LUMENFACE_SSE2
            // The partial pixels are read: ask for those a few rows ahead
            // now (one line at each end is close enough) so that the rows
            // do not wait on memory one after the other.
            if (Rows + PrefetchRows < MaxRows) {
                const std::uint32_t* Later = Row + std::ptrdiff_t(PrefetchRows) * P.Surface.Stride;
                for (const i64 c : {Ends.aL, Ends.bR})
                    _mm_prefetch(reinterpret_cast<const char*>(Later + std::clamp(c, P.Cols.WLo, P.Cols.WHi - 1)),
                                 _MM_HINT_T0);
            }
#endif
            if (Ends.bL - Ends.aL <= 1 && Ends.bR - Ends.aR <= 1)
                P.NarrowRow(Row, L, R, Ends);
            else
                P.CrossingRow(Row, L, R, la > lb, ra > rb, Ends);
        }
        *PL = L;
        *PR = R;
        return Rows;
    }

private:
    // Copies of what the rows read, the blender's too. Rows keeps them in a
    // local object, so that the pixel stores cannot be taken to change them
    // and they stay in registers.
    explicit TEdgePairOf(const TCoverage<TMath, TCount>& C)
        : Blend(C.Blend), Surface(C.Surface), Cols(C.Cols), FR(C.Cols.F),
          FF(Factor() * Factor()), M(C.Blend.Math) {}

    // The factor, a constant when K is given.
    i64 Factor() const { return K > 0 ? K : FR; }

    // The columns each edge's crossings of a row fall in: aL..bL for the
    // left edge, aR..bR for the right.
    struct TEnds {
        i64 aL, bL, aR, bR;
    };

    void Col(i64 x, i64& c, i64& r) const {
        if constexpr (K > 0) {
            // x is at least 0 once clamped and made relative.
            x = std::clamp(x, Cols.Lo, Cols.Hi) - Cols.Origin;
            c = i64(u64(x) / u64(K));
            r = x - c * K;
        } else {
            Cols.Split(M, x, c, r);
        }
    }

    // Pixels [From, To) of Row with one coverage.
    void Run(std::uint32_t* Row, i64 From, i64 To, i64 c) const {
        Blend.Run(Row + From, To - From, TCount(c));
    }

    // Each edge within two columns a, a + 1 on the whole row: with t its
    // crossing less a * F, column a holds the sum of min(t, F) and column
    // a + 1 that of max(t - F, 0). The columns come from the clamped ends,
    // but t needs no clamping: a crossing beyond the right clamp makes the
    // column Width one of a, a + 1 and differs only there, and one beyond
    // the left clamp makes a the column -1 and adds 0 to a + 1 either way;
    // columns -1 and Width are never written. Moves both edges past the row.
    void NarrowRow(std::uint32_t* Row, TEdge& L, TEdge& R, const TEnds& E) const {
        const i64 F = Factor();
        const std::size_t Fs = std::size_t(F);
        const auto [aL, bL, aR, bR] = E;
        i64 AL = 0, AL1 = 0, AR = 0, AR1 = 0;
        const i64 OL = Cols.Origin + aL * F, OR = Cols.Origin + aR * F;
        for (std::size_t s = 0; s < Fs; ++s) {
            const i64 tl = L.X - OL;
            const i64 tr = R.X - OR;
            AL += std::min(tl, F);
            AL1 += std::max<i64>(tl - F, 0);
            AR += std::min(tr, F);
            AR1 += std::max<i64>(tr - F, 0);
            Advance(L);
            Advance(R);
        }
        if (bL < aR) {
            // Apart by columns too: the left edge's one or two pixels, the
            // full run, the right edge's.
            if (aL >= Cols.WLo && aL < Cols.WHi) Blend.Put(Row[aL], FF - AL);
            if (bL > aL && bL >= Cols.WLo && bL < Cols.WHi) Blend.Put(Row[bL], FF - AL1);
            Run(Row, std::max(bL + 1, Cols.WLo), std::min(aR, Cols.WHi), FF);
            if (aR >= Cols.WLo && aR < Cols.WHi) Blend.Put(Row[aR], AR);
            if (bR > aR && bR >= Cols.WLo && bR < Cols.WHi) Blend.Put(Row[bR], AR1);
            return;
        }
        const i64 Full = FF;
        auto Cells = [Full](i64 i, i64 a, i64 A, i64 A1) {
            return i < a ? Full : i == a ? A : i == a + 1 ? A1 : 0;
        };
        const i64 End = std::min(bR + 1, Cols.WHi);
        for (i64 i = std::max(aL, Cols.WLo); i < End; ++i) {
            if (i > bL && i < aR) {
                // Between the edges' columns: full.
                const i64 To = std::min(aR, End);
                Run(Row, i, To, FF);
                i = To - 1;
                continue;
            }
            Blend.Put(Row[i], Cells(i, aR, AR, AR1) - Cells(i, aL, AL, AL1));
        }
    }

    // Edges that cross more than two columns on the row: each edge's
    // crossings split into column and remainder, in increasing x (an edge's
    // x is monotone; Down: it decreases along the row), then the touched
    // columns, the left edge's first to the right edge's last. Column i
    // takes the crossings in it (their remainders) and beyond it (F each)
    // from both edges; pl and pr then point past them, and up to the next
    // crossing's column the count is F * (pl - pr). Moves both edges past
    // the row.
    void CrossingRow(std::uint32_t* Row, TEdge& L, TEdge& R, bool LDown, bool RDown,
                     const TEnds& E) const {
        const i64 F = Factor();
        const std::size_t Fs = std::size_t(F);
        i64 CL[MaxFastFactor], RL[MaxFastFactor], CR[MaxFastFactor], RR[MaxFastFactor];
        for (std::size_t s = 0; s < Fs; ++s) {
            const std::size_t sl = LDown ? Fs - 1 - s : s, sr = RDown ? Fs - 1 - s : s;
            Col(L.X, CL[sl], RL[sl]);
            Col(R.X, CR[sr], RR[sr]);
            Advance(L);
            Advance(R);
        }
        std::size_t pl = 0, pr = 0;
        const i64 End = std::min(E.bR + 1, Cols.WHi);
        i64 i = std::max(E.aL, Cols.WLo);
        while (pl < Fs && CL[pl] < i) ++pl;
        while (pr < Fs && CR[pr] < i) ++pr;
        while (i < End) {
            i64 c = 0;
            for (; pl < Fs && CL[pl] == i; ++pl) c -= RL[pl];
            for (; pr < Fs && CR[pr] == i; ++pr) c += RR[pr];
            c += F * (i64(pl) - i64(pr));
            Blend.Put(Row[i], c);
            ++i;
            i64 Next = End;
            if (pl < Fs) Next = std::min(Next, CL[pl]);
            if (pr < Fs) Next = std::min(Next, CR[pr]);
            if (Next > i) {
                Run(Row, i, Next, F * (i64(pl) - i64(pr)));
                i = Next;
            }
        }
    }

    const TBlender<TMath, TCount> Blend;
    const TPixelSurface& Surface;
    const TColumns Cols;
    const i64 FR;  // Cols.F
    const i64 FF;  // a pixel's cells
    const TMath M;
};

template <typename TMath, typename TCount>
struct TEdgePair {
    // TEdgePairOf::Rows, with the faces' factor as a constant.
    static i64 Rows(const TCoverage<TMath, TCount>& C, TVec<TEdge>& Active, i64 y, i64 MaxRows) {
        if (C.Cols.F == 6) return TEdgePairOf<TMath, TCount, 6>::Rows(C, Active, y, MaxRows);
        return TEdgePairOf<TMath, TCount, 0>::Rows(C, Active, y, MaxRows);
    }
};

}  // namespace
}  // namespace lumenface::raster::fill::detail
