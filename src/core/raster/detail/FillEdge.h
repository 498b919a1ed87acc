// One polygon edge of the fill, stepped subrow by subrow in integers, and
// the closed forms that jump it ahead (see fill.cpp for the whole scan).
//
// The rule: the error-term stepping of the plain fill, one subrow at a
// time; tests/core/raster/fillTest.cpp holds every slope, and edges that
// start above the surface, to it against tests/core/support/RasterReference.h.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <vector>

#include "InsertionSort.h"
#include "RasterInts.h"
#include "Types.h"

// The fill's own pieces: fill.cpp alone includes them, and its own
// translation unit alone uses them (internal linkage, for the inliner).
namespace lumenface::raster::fill::detail {
namespace {

// The working arrays of one fill come from a block on the stack (see
// FillPolygon) and only spill to the heap for large polygons.
template <typename T>
using TVec = std::pmr::vector<T>;

// One non-horizontal edge, stepped in the form
//   X += Step; Frac += Rem; if (Frac >= DY) { Frac -= DY; X += Carry; }
// which is the one-subrow advance of the error-term stepping with its
// loop folded into a quotient (see MakeEdge).
struct TEdge {
    i64 YTop;
    i64 YBottom;
    i64 X;
    i64 Step;
    i64 Frac;
    i64 Rem;
    i64 DY;
    i64 Carry;
    // The advance over Factor - 1 and over Factor subrows at once (see
    // Ahead), and where the edge's per-subrow table starts (see
    // TWholeRows::Enter); set when the edge enters.
    i64 Step1, Quot1, Rem1;
    i64 StepF, QuotF, RemF;
    i64 Table;
};

// The edge from U (upper end) to L, placed on subrow U.y + k (0 <= k < DY).
//
// Rightward or vertical (DX >= 0): the error term Err stays in (0, DY]
// after the first advance ("while Err > DY"), so X = X0 + ceil(k*DX/DY) - 1
// = X0 + floor((k*DX - 1) / DY) for k >= 1, X0 for k = 0. With Frac =
// Err - 1 the advance adds Rem = DX - Step*DY, Step = floor((DX - 1)/DY), so
// Rem lies in [1, DY] and a single carry test suffices. (A vertical edge has
// Step = Rem = 0 and never moves.)
// Leftward (DX < 0): Err stays in (-DY, 0] ("while Err <= -DY"); with
// Frac = -Err, X = X0 - floor(k*|DX|/DY), and Rem = |DX| mod DY.
// All products are below 2^64: k < DY <= 2^32 - 1 and |DX| <= 2^32 - 1.
// Sets the stepping fields of E in place; the whole-row fields are left.
inline void MakeEdge(TEdge& E, const TPoint& U, const TPoint& L, i64 k) {
    E.YTop = U.Y;
    E.YBottom = L.Y;
    E.DY = i64(L.Y) - i64(U.Y);
    const i64 DX = i64(L.X) - i64(U.X);
    const u64 dy = u64(E.DY);
    if (DX > 0) {
        E.Step = (DX - 1) / E.DY;
        E.Rem = DX - E.Step * E.DY;
        E.Carry = 1;
        if (k == 0) {
            E.X = U.X;
            E.Frac = -1;
        } else {
            const u64 n = u64(k) * u64(DX) - 1;
            E.X = i64(U.X) + i64(n / dy);
            E.Frac = i64(n % dy);
        }
    } else if (DX < 0) {
        const u64 a = u64(-DX);
        E.Step = -i64(a / dy);
        E.Rem = i64(a % dy);
        E.Carry = -1;
        const u64 n = u64(k) * a;
        E.X = i64(U.X) - i64(n / dy);
        E.Frac = i64(n % dy);
    } else {
        E.X = U.X;
        E.Step = 0;
        E.Rem = 0;
        E.Frac = 0;
        E.Carry = 0;
    }
}

// An edge in the table keeps its ends' x in X and Rem until it enters (see
// Enter); its stepping state is made then, on whichever subrow that is.
inline void MakeEdgeEnds(TEdge& E, const TPoint& U, const TPoint& L) {
    E.YTop = U.Y;
    E.YBottom = L.Y;
    E.X = U.X;
    E.Rem = L.X;
}

// An edge of the table placed on subrow j, its first one scanned
// (YTop <= j < YBottom).
inline void Enter(TEdge& E, i64 j) {
    const TPoint U{std::int32_t(E.X), std::int32_t(E.YTop)};
    const TPoint L{std::int32_t(E.Rem), std::int32_t(E.YBottom)};
    MakeEdge(E, U, L, j - E.YTop);
}

inline bool IsVertical(const TEdge& E) { return (E.Step | E.Rem) == 0; }

inline void Advance(TEdge& E) {
    E.X += E.Step;
    E.Frac += E.Rem;
    if (E.Frac >= E.DY) {
        E.Frac -= E.DY;
        E.X += E.Carry;
    }
}

// n >= 1 advances add n * Step to X and Carry times floor((Frac + n * Rem) /
// DY); with n * Rem = Quot * DY + RemN (0 <= RemN < DY) and Frac in [-1, DY)
// the floor is Quot plus -1, 0 or 1. Frac becomes the remainder, as the
// single steps leave it. (Frac = -1 only before a rightward edge's first
// advance, whose Rem is at least 1, so for n >= 1 the floor counts carries.)
inline i64 Ahead(const TEdge& E, i64 StepN, i64 QuotN, i64 RemN, i64& Frac) {
    const i64 v = E.Frac + RemN;
    const i64 q = i64(v >= E.DY) - i64(v < 0);
    Frac = v - q * E.DY;
    return E.X + StepN + E.Carry * (QuotN + q);
}

// The x of the row's last subrow (Factor F > 1), without moving the edge.
inline i64 LastSubrowX(const TEdge& E, i64 F) {
    if (F <= 1) return E.X;
    i64 Frac;
    return Ahead(E, E.Step1, E.Quot1, E.Rem1, Frac);
}

// The edge moved past a whole row of F subrows.
inline void AdvanceRow(TEdge& E) {
    i64 Frac;
    E.X = Ahead(E, E.StepF, E.QuotF, E.RemF, Frac);
    E.Frac = Frac;
}

// By X: the order rarely changes between subrows.
inline void SortByX(TVec<TEdge>& Active) {
    InsertionSort(Active.begin(), Active.end(),
                  [](const TEdge& a, const TEdge& b) { return a.X < b.X; });
}

}  // namespace
}  // namespace lumenface::raster::fill::detail
