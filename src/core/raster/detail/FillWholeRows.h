// The fill's whole-row path: a pixel row with the same active edges on all
// its subrows (none enters or leaves inside it) gathered at once instead of
// subrow by subrow.
//
// Every edge is stepped through the row first. When the order of the
// edges' x is the same on every subrow, the spans pair the same edges
// throughout, so each edge's share of the difference array is gathered over
// the row (an edge that stays in one column, the usual case, adds its whole
// row in two entries), and the coverage between the columns that edges
// cross is constant: full or empty, written as a run (see FlushRuns).
// Otherwise the row falls back to sorting each subrow's crossings.
//
// When every active edge is vertical, the rows up to the next event are all
// alike: one coverage row is worked out and blended into each.
//
// The rule: the same cell counts as the subrow path (fill.cpp), held by
// tests/core/raster/fillTest.cpp against support/RasterReference.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>

#include "FillCoverage.h"

// The fill's own pieces: fill.cpp alone includes them, and its own
// translation unit alone uses them (internal linkage, for the inliner).
namespace lumenface::raster::fill::detail {
namespace {

template <typename TMath, typename TCount>
class TWholeRows {
public:
    TWholeRows(TCoverage<TMath, TCount>& C, std::size_t EdgeCount, std::pmr::memory_resource* Pool)
        : Cov(C), F(C.Cols.F), Block(Pool) {
        const std::size_t n = EdgeCount, Fs = std::size_t(F);
        std::size_t Bytes = 0;
        Slices(n, Fs, [&](auto*& p, std::size_t Count) { Bytes += SliceBytes(p, Count); });
        Block.resize(Bytes / sizeof(i64));
        auto* Next = reinterpret_cast<std::byte*>(Block.data());
        Slices(n, Fs, [&](auto*& p, std::size_t Count) {
            using T = std::remove_reference_t<decltype(*p)>;
            p = reinterpret_cast<T*>(Next);
            std::uninitialized_default_construct_n(p, Count);
            Next += SliceBytes(p, Count);
        });
    }

    // Prepares edge number Slot for whole rows: the quotient and remainder
    // of n * Rem by DY for n = 0 .. F - 1 (the table Subrows reads), and
    // the advances over F - 1 and F subrows.
    void Enter(TEdge& E, std::size_t Slot) {
        const std::size_t Fs = std::size_t(F);
        E.Table = i64(Slot * 2 * Fs);
        i64* t = RowTable + E.Table;
        i64 q = 0, r = 0;  // Rem <= DY, so one carry per step at most
        for (std::size_t n = 0; n < Fs; ++n) {
            t[2 * n] = q;
            t[2 * n + 1] = r;
            r += E.Rem;
            if (r >= E.DY) {
                r -= E.DY;
                ++q;
            }
        }
        E.Step1 = (F - 1) * E.Step;
        E.Quot1 = t[2 * (Fs - 1)];
        E.Rem1 = t[2 * (Fs - 1) + 1];
        E.StepF = F * E.Step;
        E.QuotF = q;
        E.RemF = r;
    }

    // Subrows y * F to y * F + F - 1 with the same active edges throughout,
    // then the flush of row y; when every edge is vertical, the rows up to
    // Limit subrows from the row's start (at least F) at once. Returns the
    // number of pixel rows done.
    i64 Rows(TVec<TEdge>& Active, i64 y, i64 Limit) {
        SortByX(Active);
        const std::size_t na = Active.size();
        const std::size_t np = na & ~std::size_t(1);  // edges that bound spans
        bool Vertical = true;
        const bool Apart = StepThrough(Active, Vertical);
        // A vertical edge keeps X and Frac; the rows are alike.
        const i64 Rows = Vertical ? Limit / F : 1;
        if (Apart && !Cov.Clamped) {
            GatherApart(Active, np);
            FlushRuns(y, np, Rows);
            return Rows;
        }
        // Edges close together: every subrow's x.
        if (!GatherSubrows(Active, na)) {
            AddEachSubrowSorted(na);
            Cov.FlushRow(y);
            return 1;
        }
        GatherOrdered(np);
        FlushRuns(y, np, Rows);
        return Rows;
    }

private:
    // One stretch of a row: pixels [From, To) blended with the running sum
    // of the difference entries from Count on (Blend), or a run of coverage
    // Count.
    struct TSegment {
        i64 From, To;
        TCount Count;
        bool Blend;
    };
    // A merged column interval [From, To] of the difference array.
    struct TInterval {
        i64 From, To;
    };

    template <typename T>
    static std::size_t SliceBytes(T*, std::size_t Count) {
        return (Count * sizeof(T) + sizeof(i64) - 1) / sizeof(i64) * sizeof(i64);
    }

    // The working arrays for n edges at F = Fs, in the order they are carved
    // from Block: each array and its length, named once for both the
    // block's size and the carving.
    template <typename TSlice>
    void Slices(std::size_t n, std::size_t Fs, TSlice Slice) {
        Slice(Xs, n * (Fs + 1));      // per edge its x on each subrow, and one subrow sorted
        Slice(RowTable, n * 2 * Fs);  // per edge its table (see Enter)
        Slice(First, n);              // per edge its state on the row's first subrow
        Slice(FirstFrac, n);
        Slice(Last, n);               // and its x on the last
        Slice(IvLo, n);               // per edge its column interval
        Slice(IvHi, n);
        Slice(Merged, n);             // the merged intervals of a row
        Slice(Segments, 2 * n + 1);   // the segments of a row
    }

    // Each edge's x on the row's first and last subrow, and the edge moved
    // past the row. Returns whether the edges lie apart: the x range of
    // every edge lies right of the previous edge's (strictly within a
    // span), so no span is empty and no two edges change places on any
    // subrow. Vertical is cleared unless every edge is vertical.
    bool StepThrough(TVec<TEdge>& Active, bool& Vertical) {
        bool Apart = true;
        i64 PrevHi = 0;
        for (std::size_t k = 0; k < Active.size(); ++k) {
            TEdge& E = Active[k];
            Vertical &= IsVertical(E);
            const i64 xa = E.X;
            const i64 xb = LastSubrowX(E, F);
            First[k] = xa;
            FirstFrac[k] = E.Frac;
            Last[k] = xb;
            AdvanceRow(E);
            const i64 lo = std::min(xa, xb);
            if (k > 0) Apart &= (k & 1) ? PrevHi < lo : PrevHi <= lo;
            PrevHi = std::max(xa, xb);
        }
        return Apart;
    }

    // The difference entries of edges that lie apart, unclamped: each
    // edge's share over the row, and its column interval.
    void GatherApart(const TVec<TEdge>& Active, std::size_t np) {
        TCount* d = Cov.Delta.data();
        const i64 Origin = Cov.Cols.Origin;
        const TCount FF = Cov.Blend.Full();
        for (std::size_t k = 0; k < np; ++k) {
            const i64 x0 = First[k] - Origin, x1 = Last[k] - Origin;
            const i64 c0 = Cov.Blend.Math.Div(x0), c1 = Cov.Blend.Math.Div(x1);
            IvLo[k] = std::min(c0, c1);
            IvHi[k] = std::max(c0, c1) + 1;
            if (k & 1)
                Cov.MaxIdx = std::max(Cov.MaxIdx, IvHi[k]);
            else
                Cov.MinIdx = std::min(Cov.MinIdx, IvLo[k]);
            // A right end at column c with remainder r adds r - F at c and
            // -r at c + 1, a left end the negatives. An edge that stays in
            // one column adds its whole row in two entries.
            const TCount Sign = (k & 1) ? 1 : -1;
            if (c0 == c1) {
                i64 R;
                if (x0 == x1) {
                    R = F * (x0 - c0 * F);
                } else {
                    R = -F * (Origin + c0 * F);
                    Subrows(Active[k], k, [&](i64 x) { R += x; });
                }
                d[c0] += Sign * (TCount(R) - FF);
                d[c0 + 1] -= Sign * TCount(R);
            } else {
                Subrows(Active[k], k, [&](i64 x) {
                    x -= Origin;
                    const i64 c = Cov.Blend.Math.Div(x);
                    const TCount r = TCount(x - c * F);
                    d[c] += Sign * (r - TCount(F));
                    d[c + 1] -= Sign * r;
                });
            }
        }
    }

    // Every subrow's x of every edge into Xs; whether the edges keep their
    // order on every subrow.
    bool GatherSubrows(const TVec<TEdge>& Active, std::size_t na) {
        const std::size_t Fs = std::size_t(F);
        for (std::size_t k = 0; k < na; ++k) {
            i64* o = Xs + k * Fs;
            Subrows(Active[k], k, [&](i64 x) { *o++ = x; });
        }
        bool Ordered = true;
        for (std::size_t k = 0; k + 1 < na; ++k) {
            const i64* a = Xs + k * Fs;
            const i64* b = a + Fs;
            for (std::size_t s = 0; s < Fs; ++s) Ordered &= a[s] <= b[s];
        }
        return Ordered;
    }

    // Edges that change places within the row: each subrow's crossings
    // sorted, as the subrow path takes them.
    void AddEachSubrowSorted(std::size_t na) {
        const std::size_t Fs = std::size_t(F);
        i64* t = Xs + na * Fs;
        for (std::size_t s = 0; s < Fs; ++s) {
            for (std::size_t k = 0; k < na; ++k) t[k] = Xs[k * Fs + s];
            std::sort(t, t + na);
            for (std::size_t k = 0; k + 1 < na; k += 2)
                if (t[k] < t[k + 1]) Cov.AddSpan(t[k], t[k + 1]);
        }
    }

    // Edges in order on every subrow: their column intervals, and the spans
    // between each pair on each subrow.
    void GatherOrdered(std::size_t np) {
        const std::size_t Fs = std::size_t(F);
        for (std::size_t k = 0; k < np; ++k) {
            i64 c0, c1, r;
            Cov.Column(Xs[k * Fs], c0, r);
            Cov.Column(Xs[k * Fs + Fs - 1], c1, r);
            IvLo[k] = std::min(c0, c1);
            IvHi[k] = std::max(c0, c1) + 1;
        }
        for (std::size_t k = 0; k < np; k += 2) {
            const i64* XL = Xs + k * Fs;
            const i64* XR = XL + Fs;
            for (std::size_t s = 0; s < Fs; ++s) {
                if (XL[s] < XR[s]) Cov.AddSpan(XL[s], XR[s]);
            }
        }
    }

    // The flush of rows y .. y + Rows - 1: the difference array is nonzero
    // only inside the edges' column intervals IvLo..IvHi (sorted, since the
    // edges keep their order), so the running sum is taken there and the
    // gaps between are runs of one coverage. The row is described as
    // segments first, then blended into each row.
    void FlushRuns(i64 y, std::size_t np, i64 Rows) {
        std::size_t nm = 0;
        const std::size_t ns = BuildSegments(np, nm);
        // Locals, so that the pixel stores cannot be taken to change them.
        const TCount* d = Cov.Delta.data();
        const TSegment* Seg = Segments;
        const TBlender<TMath, TCount>& Blend = Cov.Blend;
        for (i64 r = 0; r < Rows; ++r) {
            std::uint32_t* Row = Cov.Pixel(y + r, 0);  // indexed by relative column
            for (std::size_t q = 0; q < ns; ++q) {
                const TSegment& S = Seg[q];
                TCount c = S.Count;
                if (S.Blend)
                    Blend.Span(Row + S.From, d + S.From, std::size_t(S.To - S.From), c);
                else
                    Blend.Run(Row + S.From, S.To - S.From, c);
            }
        }
        TCount* w = Cov.Delta.data();
        for (std::size_t q = 0; q < nm; ++q)
            std::fill(w + Merged[q].From, w + Merged[q].To + 1, TCount(0));
        Cov.ResetRow();
    }

    // The segments of the row inside the surface, from the edges' column
    // intervals merged where they touch (into Merged, nm of them); returns
    // how many segments.
    std::size_t BuildSegments(std::size_t np, std::size_t& nm) {
        std::size_t ns = 0;
        auto Add = [&](i64 From, i64 To, TCount c, bool Blend) {
            Segments[ns++] = {From, To, c, Blend};
        };
        const TCount* d = Cov.Delta.data();
        const i64 WLo = std::max<i64>(Cov.MinIdx, Cov.Cols.WLo);
        const i64 WHi = std::min<i64>(Cov.MaxIdx, Cov.Cols.WHi);
        TCount c = 0;
        i64 Pos = std::numeric_limits<i64>::min();
        for (std::size_t k = 0; k < np;) {
            const i64 a = IvLo[k];
            i64 b = IvHi[k];
            for (++k; k < np && IvLo[k] <= b + 1; ++k) b = std::max(b, IvHi[k]);
            const i64 GapFrom = std::max(Pos, WLo), GapTo = std::min(a, WHi);
            if (GapFrom < GapTo) Add(GapFrom, GapTo, c, false);
            const i64 From = std::min(std::max(a, WLo), b + 1);
            const i64 To = std::max(std::min(b + 1, WHi), From);
            i64 i = a;
            for (; i < From; ++i) c += d[i];
            if (From < To) Add(From, To, c, true);
            for (; i <= b; ++i) c += d[i];
            Merged[nm++] = {a, b};
            Pos = b + 1;
        }
        if (std::max(Pos, WLo) < WHi) Add(std::max(Pos, WLo), WHi, c, false);
        return ns;
    }

    // Calls f with the x of edge k on each subrow of the row, from the
    // row's start (First, FirstFrac) and the edge's table, each subrow in
    // closed form (see Ahead) so that none waits for the one before.
    template <typename TFn>
    void Subrows(const TEdge& E, std::size_t k, TFn f) const {
        const i64 x0 = First[k], fr = FirstFrac[k];
        const i64 Step = E.Step, DY = E.DY, Carry = E.Carry;
        const i64* t = RowTable + E.Table;
        f(x0);
        i64 xs = x0;
        for (i64 n = 1; n < F; ++n) {
            xs += Step;
            const i64 v = fr + t[2 * n + 1];
            const i64 q = t[2 * n] + i64(v >= DY) - i64(v < 0);
            f(xs + Carry * q);
        }
    }

    TCoverage<TMath, TCount>& Cov;
    const i64 F;
    TVec<i64> Block;
    i64* Xs = nullptr;
    i64* RowTable = nullptr;
    i64 *First = nullptr, *FirstFrac = nullptr, *Last = nullptr;
    i64 *IvLo = nullptr, *IvHi = nullptr;
    TInterval* Merged = nullptr;
    TSegment* Segments = nullptr;
};

}  // namespace
}  // namespace lumenface::raster::fill::detail
