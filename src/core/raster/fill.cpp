// Antialiased even-odd polygon fill on a subpixel grid, integers only.
//
// The polygon is scanned one subrow at a time; every span [x0, x1) of a
// subrow adds one unit per covered cell to the pixel columns it crosses, and
// when a pixel row is complete every touched column of it is blended with
// its cell count. Subrows above the surface are not visited one by one: an
// edge that starts above the top enters at its exact stepped position on the
// first visible subrow (closed form of the stepping, see MakeEdge).
//
// Columns are clipped here: x values are clamped to [-1, Width * Factor]
// before they reach the coverage array. Clamping is monotone, so the sorted
// order of a subrow's crossings, the cells inside the surface and the touched
// column range seen from inside the surface are all those of the unclipped
// polygon; column -1 and column Width collect what lies beyond either side
// and are never written back.
//
// Coverage is gathered sparsely: a span adds at most four entries to a
// difference array (its two partial end columns and the start and end of its
// run of full columns), and the flush turns it into cell counts with one
// running sum over the touched range. Counts are in cells, not 256ths of a
// pixel: the blend a + (b - a) * c / M gives the same quotient for
// c = 256 * cells and M = 256 * Factor^2 as for cells and Factor^2.
//
// Whole pixel rows without an edge entering or leaving skip the subrow
// loop. With two edges that stay apart (the faces' convex outlines) each
// column's count is worked out directly from the edges' crossings and the
// pixels are written as they come: the one or two partial pixels at each
// end, the full run between as plain stores (see TScan::PairRows). Other
// rows gather a row's difference entries at once (see TScan::FullRow).
#include "fill.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory_resource>
#include <type_traits>
#include <utility>
#include <vector>

#include "InsertionSort.h"
#include "IntMath.h"
#include "Sse2.h"

namespace lumenface {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
using u32 = std::uint32_t;

// The working arrays of one fill come from a block on the stack (see
// FillPolygon) and only spill to the heap for large polygons.
template <typename T>
using TVec = std::pmr::vector<T>;

// Factor up to this keeps the blend's product (255 * Factor^2 per channel)
// and the reciprocal multiplies exact in 32 bits; larger factors take the
// 64-bit path.
constexpr i64 MaxFastFactor = 64;
constexpr u64 Two32 = u64(1) << 32;

// How many rows ahead the two-edge rows prefetch the pixels they blend.
constexpr i64 PrefetchRows = 4;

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
    // TScan::Enter); set when the edge enters.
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
void MakeEdge(TEdge& E, const TPoint& U, const TPoint& L, i64 k) {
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

// Division by the factor and by the blending maximum through exact
// reciprocal multiplies. Preconditions (checked by the caller): every
// dividend of Div is at most Bound with Bound * F < 2^32, and F <= 64 so
// that 255 * M * M < 2^32 for M = F * F. Under these bounds
// floor(u * ceil(2^32 / d) / 2^32) = floor(u / d): the excess is below
// u / 2^32 < 1 / d.
struct TFastMath {
    u32 F;
    u64 FMul;
    u32 M;
    u64 MMul;
    explicit TFastMath(i64 Factor)
        : F(u32(Factor)),
          FMul((Two32 + u64(Factor) - 1) / u64(Factor)),
          M(u32(Factor * Factor)),
          MMul((Two32 + u64(Factor * Factor) - 1) / u64(Factor * Factor)) {}
    i64 Div(i64 u) const { return i64((u64(u) * FMul) >> 32); }
    // trunc(t / M) for 0 <= t <= 255 * M.
    u32 DivM(u32 t) const { return u32((u64(t) * MMul) >> 32); }
};

// Plain 64-bit divisions for any factor. Cell counts reach Factor^2 (below
// 2^62); the blend's quotient (b - a) * c / M is taken in two steps so no
// product overflows: with c = c1 * F + c0, |b - a| * c / F^2 =
// (|b - a| * c1 + |b - a| * c0 / F) / F, each division truncated.
struct TWideMath {
    i64 F;
    i64 M;
    explicit TWideMath(i64 Factor) : F(Factor), M(Factor * Factor) {}
    i64 Div(i64 u) const { return u / F; }
    i64 DivM(i64 t, i64 c) const {  // t = |b - a| <= 255, 0 <= c <= M
        const i64 c1 = c / F;
        const i64 c0 = c % F;
        return (t * c1 + t * c0 / F) / F;
    }
};

// One channel of the blend: a + (b - a) * c / M, truncated toward zero.
// The fast form divides |t| and puts the sign back, without branches.
template <typename TMath, typename TCount>
inline u32 BlendChannel(const TMath& Math, u32 a, u32 b, TCount c) {
    if constexpr (sizeof(TCount) == 4) {
        const std::int32_t t = (std::int32_t(b) - std::int32_t(a)) * std::int32_t(c);
        const std::int32_t s = t >> 31;
        const std::int32_t q = std::int32_t(Math.DivM(u32((t ^ s) - s)));
        return u32(std::int32_t(a) + ((q ^ s) - s));
    } else {
        if (b >= a) return a + u32(Math.DivM(i64(b - a), c));
        return a - u32(Math.DivM(i64(a - b), c));
    }
}

template <typename TMath, typename TCount>
inline u32 BlendPixel(const TMath& Math, u32 v, u32 Pixel, TCount c) {
    const u32 r = BlendChannel(Math, (v >> 16) & 0xFF, Pixel >> 16, c);
    const u32 g = BlendChannel(Math, (v >> 8) & 0xFF, (Pixel >> 8) & 0xFF, c);
    const u32 b = BlendChannel(Math, v & 0xFF, Pixel & 0xFF, c);
    return (r << 16) | (g << 8) | b;
}

// By X: the order rarely changes between subrows.
inline void SortByX(TVec<TEdge>& Active) {
    InsertionSort(Active.begin(), Active.end(),
                  [](const TEdge& a, const TEdge& b) { return a.X < b.X; });
}

template <typename TMath, typename TCount>
class TScan {
public:
    // Whole pixel rows at once need the fast divisions and a small factor
    // (the per-row buffer holds Factor x values per edge).
    static constexpr bool RowPath = std::is_same_v<TMath, TFastMath>;

    TScan(const TPixelSurface& S, COLORREF Color, i64 Factor, i64 XMin, i64 XMax,
          std::size_t EdgeCount, std::pmr::memory_resource* Pool)
        : Surface(S), Math(Factor), F(Factor), Pixel(PixelFromColor(Color)), Delta(Pool),
          Arena(Pool) {
        // Crossings are clamped to [-1, Width * F] and further to the
        // polygon's own x range; columns are stored relative to Base.
        const i64 WF = i64(S.Width) * Factor;
        Lo = std::max<i64>(XMin, -1);
        Hi = std::min<i64>(XMax, WF);
        if (Hi < Lo) Hi = Lo;  // polygon wholly beside the surface
        Clamped = XMin < Lo || XMax > Hi;
        Base = FloorDiv(Lo, Factor);
        Origin = Base * Factor;
        const i64 Cols = FloorDiv(Hi, Factor) - Base + 1;
        Delta.assign(std::size_t(Cols + 2), TCount(0));
        if constexpr (RowPath) {
            // The row arrays share one block.
            const std::size_t n = EdgeCount, Fs = std::size_t(Factor);
            Arena.resize(n * (Fs + 1) + n * 2 * Fs + 5 * n + 2 * n + 4 * (2 * n + 1));
            i64* a = Arena.data();
            auto Take = [&](std::size_t Size) {
                i64* p = a;
                a += Size;
                return p;
            };
            Xs = Take(n * (Fs + 1));
            RowTable = Take(n * 2 * Fs);
            First = Take(n);
            FirstFrac = Take(n);
            Last = Take(n);
            IvLo = Take(n);
            IvHi = Take(n);
            Merged = Take(2 * n);
            Segments = Take(4 * (2 * n + 1));
        }
#if LUMENFACE_SSE2
        if constexpr (sizeof(TCount) == 4) {
            // floor(u / M) for u <= 255 * M as the high half of u * Mult,
            // shifted: exact when 255 * M * (Mult * M - 2^s) < 2^s.
            const u64 M = u64(Factor * Factor);
            for (int s = 16; s < 32 && M <= 256; ++s) {
                const u64 m = ((u64(1) << s) + M - 1) / M;
                if (m > 0xFFFF) break;
                if (255 * M * (m * M - (u64(1) << s)) < (u64(1) << s)) {
                    Simd = true;
                    Mult = _mm_set1_epi16(std::int16_t(std::uint16_t(m)));
                    Shift = _mm_cvtsi32_si128(s - 16);
                    break;
                }
            }
            ColorLanes = _mm_unpacklo_epi8(_mm_set1_epi32(int(Pixel)), _mm_setzero_si128());
        }
#endif
        ResetRow();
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

    void ResetRow() {
        MinIdx = std::numeric_limits<i64>::max();
        MaxIdx = std::numeric_limits<i64>::min();
    }

    // Coverage of [x0, x1) on one subrow; x0 < x1 before clamping.
    void AddSpan(i64 x0, i64 x1) {
        i64 c0, r0, c1, r1;
        Column(x0, c0, r0);
        Column(x1, c1, r1);
        if (c0 < MinIdx) MinIdx = c0;
        if (c1 + 1 > MaxIdx) MaxIdx = c1 + 1;
        TCount* d = Delta.data();
        d[c0] += TCount(F - r0);
        d[c0 + 1] += TCount(r0);
        d[c1] += TCount(r1 - F);
        d[c1 + 1] -= TCount(r1);
    }

    // Blends the touched columns of pixel row y that lie inside the surface
    // and clears the difference array over the touched range.
    void FlushRow(i64 y) {
        if (MaxIdx <= MinIdx) return;
        TCount* d = Delta.data();
        std::uint32_t* Row = Surface.Bits + std::ptrdiff_t(y) * Surface.Stride;
        const i64 First = std::max<i64>(MinIdx, -Base);
        const i64 Last = std::min<i64>(MaxIdx, i64(Surface.Width) - Base);
        TCount c = 0;
        for (i64 i = MinIdx; i < First; ++i) c += d[i];
        if (First < Last) BlendSpan(Row + (Base + First), d + First, std::size_t(Last - First), c);
        std::fill(d + MinIdx, d + MaxIdx + 1, TCount(0));
        ResetRow();
    }

    // Subrows y * F to y * F + F - 1 with the same active edges throughout
    // (none enters or leaves inside the row), then the flush of row y.
    //
    // Every edge is stepped through the row first. When the order of the
    // edges' x is the same on every subrow, the spans pair the same edges
    // throughout, so each edge's share of the difference array is gathered
    // over the row (an edge that stays in one column, the usual case, adds
    // its whole row in two entries), and the coverage between the columns
    // that edges cross is constant: full or empty, written as a run.
    // Otherwise the row falls back to sorting each subrow's crossings.
    //
    // When every active edge is vertical, the rows up to the next event
    // (Limit subrows from the row's start, at least F) are all alike: one
    // coverage row is worked out and blended into each. Returns the number
    // of pixel rows done.
    i64 FullRow(TVec<TEdge>& Active, i64 y, i64 Limit) {
        SortByX(Active);
        const std::size_t na = Active.size();
        const std::size_t np = na & ~std::size_t(1);  // edges that bound spans
        const std::size_t Fs = std::size_t(F);
        // Each edge's x on the row's first and last subrow, and the edge
        // moved past the row. Apart: the x range of every edge lies right
        // of the previous edge's (strictly within a span), so no span is
        // empty and no two edges change places on any subrow.
        bool Apart = true, Vertical = true;
        i64 PrevHi = 0;
        for (std::size_t k = 0; k < na; ++k) {
            TEdge& E = Active[k];
            Vertical &= (E.Step | E.Rem) == 0;
            i64 fr;
            const i64 xa = E.X;
            const i64 xb = F > 1 ? Ahead(E, E.Step1, E.Quot1, E.Rem1, fr) : xa;
            First[k] = xa;
            FirstFrac[k] = E.Frac;
            Last[k] = xb;
            E.X = Ahead(E, E.StepF, E.QuotF, E.RemF, fr);
            E.Frac = fr;
            const i64 lo = std::min(xa, xb);
            if (k > 0) Apart &= (k & 1) ? PrevHi < lo : PrevHi <= lo;
            PrevHi = std::max(xa, xb);
        }

        // A vertical edge keeps X and Frac; the rows are alike.
        const i64 Rows = Vertical ? Limit / F : 1;
        TCount* d = Delta.data();
        if (Apart && !Clamped) {
            const TCount FF = TCount(F * F);
            for (std::size_t k = 0; k < np; ++k) {
                const i64 x0 = First[k] - Origin, x1 = Last[k] - Origin;
                const i64 c0 = Math.Div(x0), c1 = Math.Div(x1);
                IvLo[k] = std::min(c0, c1);
                IvHi[k] = std::max(c0, c1) + 1;
                if (k & 1)
                    MaxIdx = std::max(MaxIdx, IvHi[k]);
                else
                    MinIdx = std::min(MinIdx, IvLo[k]);
                // A right end at column c with remainder r adds r - F at c
                // and -r at c + 1, a left end the negatives. An edge that
                // stays in one column adds its whole row in two entries.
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
                        const i64 c = Math.Div(x);
                        const TCount r = TCount(x - c * F);
                        d[c] += Sign * (r - TCount(F));
                        d[c + 1] -= Sign * r;
                    });
                }
            }
            FlushRuns(y, np, Rows);
            return Rows;
        }

        // Edges close together: every subrow's x.
        i64* X = Xs;
        for (std::size_t k = 0; k < na; ++k) {
            i64* o = X + k * Fs;
            Subrows(Active[k], k, [&](i64 x) { *o++ = x; });
        }
        bool Ordered = true;
        for (std::size_t k = 0; k + 1 < na; ++k) {
            const i64* a = X + k * Fs;
            const i64* b = a + Fs;
            for (std::size_t s = 0; s < Fs; ++s) Ordered &= a[s] <= b[s];
        }
        if (!Ordered) {
            i64* t = Xs + na * Fs;
            for (std::size_t s = 0; s < Fs; ++s) {
                for (std::size_t k = 0; k < na; ++k) t[k] = X[k * Fs + s];
                std::sort(t, t + na);
                for (std::size_t k = 0; k + 1 < na; k += 2)
                    if (t[k] < t[k + 1]) AddSpan(t[k], t[k + 1]);
            }
            FlushRow(y);
            return 1;
        }
        for (std::size_t k = 0; k < np; ++k) {
            i64 c0, c1, r;
            Column(X[k * Fs], c0, r);
            Column(X[k * Fs + Fs - 1], c1, r);
            IvLo[k] = std::min(c0, c1);
            IvHi[k] = std::max(c0, c1) + 1;
        }
        for (std::size_t k = 0; k < np; k += 2) {
            const i64* XL = X + k * Fs;
            const i64* XR = XL + Fs;
            for (std::size_t s = 0; s < Fs; ++s) {
                if (XL[s] < XR[s]) AddSpan(XL[s], XR[s]);
            }
        }
        FlushRuns(y, np, Rows);
        return Rows;
    }

    // Rows y .. of a stretch with exactly two active edges (a convex
    // outline's usual case), written straight into the surface while no
    // edge enters or leaves (at most MaxRows rows) and the two stay apart:
    // the left edge's x range on a row lies strictly left of the right
    // edge's, so every subrow has one span. A pixel column i then holds
    // CR(i) - CL(i) cells, CE(i) = sum over the subrows of clamp(x - i * F,
    // 0, F) for edge E (F * F left of the edge's columns, 0 right of them),
    // so between the columns that crossings fall in the coverage is
    // constant and written as a run. Returns the number of rows done; 0
    // when the first is not apart or both edges are vertical (FullRow does
    // those rows at once); the edges are then untouched.
    i64 PairRows(TVec<TEdge>& Active, i64 y, i64 MaxRows) {
        TEdge* PL = &Active[0];
        TEdge* PR = &Active[1];
        if (PR->X < PL->X) std::swap(PL, PR);
        if (((PL->Step | PL->Rem) == 0 && (PR->Step | PR->Rem) == 0) || MaxRows <= 0) return 0;
        // Locals, so that the pixel stores cannot be taken to change them.
        TEdge L = *PL, R = *PR;
        const i64 Fl = F;
        const std::size_t Fs = std::size_t(Fl);
        const i64 FF = Fl * Fl, XLo = Lo, XHi = Hi, Org = Origin, B = Base;
        const i64 WLo = -Base, WHi = i64(Surface.Width) - Base;  // surface, relative
        const TMath M = Math;
        auto Col = [&](i64 x, i64& c, i64& r) {
            x = std::clamp(x, XLo, XHi) - Org;
            c = M.Div(x);
            r = x - c * Fl;
        };
        i64 CL[MaxFastFactor], RL[MaxFastFactor], CR[MaxFastFactor], RR[MaxFastFactor];
        i64 Rows = 0;
        for (; Rows < MaxRows; ++Rows) {
            i64 fr;
            const i64 la = L.X, lb = Fl > 1 ? Ahead(L, L.Step1, L.Quot1, L.Rem1, fr) : la;
            const i64 ra = R.X, rb = Fl > 1 ? Ahead(R, R.Step1, R.Quot1, R.Rem1, fr) : ra;
            if (std::max(la, lb) >= std::min(ra, rb)) break;
            std::uint32_t* Row = Surface.Bits + std::ptrdiff_t(y + Rows) * Surface.Stride;
            i64 cla, clb, cra, crb, r;
            Col(la, cla, r);
            Col(lb, clb, r);
            Col(ra, cra, r);
            Col(rb, crb, r);
            const i64 aL = std::min(cla, clb), bL = std::max(cla, clb);
            const i64 aR = std::min(cra, crb), bR = std::max(cra, crb);
#if LUMENFACE_SSE2
            // The partial pixels are read: ask for those a few rows ahead
            // now (one line at each end is close enough) so that the rows
            // do not wait on memory one after the other.
            if (Rows + PrefetchRows < MaxRows) {
                const std::uint32_t* Later =
                    Row + std::ptrdiff_t(PrefetchRows) * Surface.Stride + B;
                for (const i64 c : {aL, bR})
                    _mm_prefetch(reinterpret_cast<const char*>(Later + std::clamp(c, WLo, WHi - 1)),
                                 _MM_HINT_T0);
            }
#endif
            if (bL - aL <= 1 && bR - aR <= 1) {
                // Each edge within two columns a, a + 1 on the whole row:
                // with t its crossing less a * F, column a holds the sum
                // of min(t, F) and column a + 1 that of max(t - F, 0).
                // The columns come from the clamped ends, but t needs no
                // clamping: a crossing beyond the right clamp makes the
                // column Width one of a, a + 1 and differs only there, and
                // one beyond the left clamp makes a the column -1 and adds
                // 0 to a + 1 either way; columns -1 and Width are never
                // written.
                i64 AL = 0, AL1 = 0, AR = 0, AR1 = 0;
                const i64 OL = Org + aL * Fl, OR = Org + aR * Fl;
                for (std::size_t s = 0; s < Fs; ++s) {
                    const i64 tl = L.X - OL;
                    const i64 tr = R.X - OR;
                    AL += std::min(tl, Fl);
                    AL1 += std::max<i64>(tl - Fl, 0);
                    AR += std::min(tr, Fl);
                    AR1 += std::max<i64>(tr - Fl, 0);
                    Advance(L);
                    Advance(R);
                }
                if (bL < aR) {
                    // Apart by columns too: the left edge's one or two
                    // pixels, the full run, the right edge's.
                    if (aL >= WLo && aL < WHi) Put(Row[B + aL], FF - AL);
                    if (bL > aL && bL >= WLo && bL < WHi) Put(Row[B + bL], FF - AL1);
                    Run(Row, std::max(bL + 1, WLo), std::min(aR, WHi), TCount(FF));
                    if (aR >= WLo && aR < WHi) Put(Row[B + aR], AR);
                    if (bR > aR && bR >= WLo && bR < WHi) Put(Row[B + bR], AR1);
                    continue;
                }
                auto Cells = [FF](i64 i, i64 a, i64 A, i64 A1) {
                    return i < a ? FF : i == a ? A : i == a + 1 ? A1 : 0;
                };
                const i64 End = std::min(bR + 1, WHi);
                for (i64 i = std::max(aL, WLo); i < End; ++i) {
                    if (i > bL && i < aR) {
                        // Between the edges' columns: full.
                        const i64 To = std::min(aR, End);
                        Run(Row, i, To, TCount(FF));
                        i = To - 1;
                        continue;
                    }
                    Put(Row[B + i], Cells(i, aR, AR, AR1) - Cells(i, aL, AL, AL1));
                }
                continue;
            }
            // Each edge's crossings split into column and remainder, in
            // increasing x (an edge's x is monotone).
            const bool LDown = la > lb, RDown = ra > rb;
            for (std::size_t s = 0; s < Fs; ++s) {
                const std::size_t sl = LDown ? Fs - 1 - s : s, sr = RDown ? Fs - 1 - s : s;
                Col(L.X, CL[sl], RL[sl]);
                Col(R.X, CR[sr], RR[sr]);
                Advance(L);
                Advance(R);
            }
            // Touched columns: the left edge's first to the right edge's
            // last. Column i takes the crossings in it (their remainders)
            // and beyond it (F each) from both edges; pl and pr then point
            // past them, and up to the next crossing's column the count is
            // F * (pl - pr).
            std::size_t pl = 0, pr = 0;
            const i64 End = std::min(bR + 1, WHi);
            i64 i = std::max(aL, WLo);
            while (pl < Fs && CL[pl] < i) ++pl;
            while (pr < Fs && CR[pr] < i) ++pr;
            while (i < End) {
                i64 c = 0;
                for (; pl < Fs && CL[pl] == i; ++pl) c -= RL[pl];
                for (; pr < Fs && CR[pr] == i; ++pr) c += RR[pr];
                c += Fl * (i64(pl) - i64(pr));
                Put(Row[B + i], c);
                ++i;
                i64 Next = End;
                if (pl < Fs) Next = std::min(Next, CL[pl]);
                if (pr < Fs) Next = std::min(Next, CR[pr]);
                if (Next > i) {
                    Run(Row, i, Next, TCount(Fl * (i64(pl) - i64(pr))));
                    i = Next;
                }
            }
        }
        *PL = L;
        *PR = R;
        return Rows;
    }

    // A pixel blended with c cells; a full one takes the colour, an empty
    // one keeps its colour and loses its top byte, as the blend leaves it.
    void Put(std::uint32_t& q, i64 c) const {
        if (c == F * F)
            q = Pixel;
        else if (c == 0)
            q &= 0x00FFFFFFu;
        else
            q = BlendOne(q, TCount(c));
    }

    // One pixel by the vector blend when it is exact, else the scalar one.
    u32 BlendOne(u32 q, TCount c) const {
#if LUMENFACE_SSE2
        if constexpr (sizeof(TCount) == 4) {
            if (Simd) {
                const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(q)), _mm_setzero_si128());
                const __m128i r = BlendLanes(a, CountLanes(c, c));
                return u32(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
            }
        }
#endif
        return BlendPixel(Math, q, Pixel, c);
    }

#if LUMENFACE_SSE2
    // Two pixels' channels in 16-bit lanes blended with their counts c in
    // the same lanes (see CountLanes; the vector blend: exact while Simd):
    // |b - a| * c in 16 bits, its quotient by M, the sign of b - a put back,
    // added to a; the top lane is dropped so the top byte is written 0.
    __m128i BlendLanes(__m128i a, __m128i c) const {
        const __m128i Keep = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        const __m128i diff = _mm_sub_epi16(ColorLanes, a);
        const __m128i neg = _mm_srai_epi16(diff, 15);
        const __m128i mag = _mm_sub_epi16(_mm_xor_si128(diff, neg), neg);
        __m128i q = _mm_mulhi_epu16(_mm_mullo_epi16(mag, c), Mult);
        q = _mm_srl_epi16(q, Shift);
        q = _mm_sub_epi16(_mm_xor_si128(q, neg), neg);
        return _mm_and_si128(_mm_add_epi16(a, q), Keep);
    }

    // The counts of two pixels, each in four 16-bit lanes.
    static __m128i CountLanes(TCount c0, TCount c1) {
        const __m128i v = _mm_cvtsi32_si128(int(u32(c0) | (u32(c1) << 16)));
        const __m128i w = _mm_unpacklo_epi16(v, v);
        return _mm_unpacklo_epi32(w, w);
    }
#endif

private:
    // Clamped, relative x of a crossing, split into column and remainder.
    void Column(i64 x, i64& c, i64& r) const {
        x = std::clamp(x, Lo, Hi) - Origin;
        c = Math.Div(x);
        r = x - c * F;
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

    // n pixels blended with their coverage, the running sum c of the
    // difference entries d (c is left at the sum after the last). The sums
    // stay in registers: storing them and reading them back as vectors
    // would defeat store forwarding.
    void BlendSpan(std::uint32_t* p, const TCount* d, std::size_t n, TCount& c) const {
        std::size_t i = 0;
#if LUMENFACE_SSE2
        if constexpr (sizeof(TCount) == 4) {
            if (Simd) {
                const __m128i Zero = _mm_setzero_si128();
                const TCount FF = TCount(F * F);
                const __m128i Full = _mm_set1_epi32(int(Pixel)), Low = _mm_set1_epi32(0x00FFFFFF);
                for (; i + 4 <= n; i += 4) {
                    if (c == FF || c == 0) {
                        // Four pixels of a full or empty stretch: stored or
                        // only their top bytes cleared, as the blend does.
                        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
                        if (_mm_movemask_epi8(_mm_cmpeq_epi32(dv, Zero)) == 0xFFFF) {
                            __m128i* q = reinterpret_cast<__m128i*>(p + i);
                            _mm_storeu_si128(
                                q, c == 0 ? _mm_and_si128(_mm_loadu_si128(q), Low) : Full);
                            continue;
                        }
                    }
                    const TCount c0 = c + d[i], c1 = c0 + d[i + 1];
                    const TCount c2 = c1 + d[i + 2], c3 = c2 + d[i + 3];
                    c = c3;
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                    const __m128i lo = BlendLanes(_mm_unpacklo_epi8(v, Zero), CountLanes(c0, c1));
                    const __m128i hi = BlendLanes(_mm_unpackhi_epi8(v, Zero), CountLanes(c2, c3));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
                }
                if (i + 2 <= n) {
                    const TCount c0 = c + d[i], c1 = c0 + d[i + 1];
                    c = c1;
                    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i));
                    const __m128i lo = BlendLanes(_mm_unpacklo_epi8(v, Zero), CountLanes(c0, c1));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, lo));
                    i += 2;
                }
                if (i < n) {
                    c += d[i];
                    const __m128i v = _mm_cvtsi32_si128(int(p[i]));
                    const __m128i lo = BlendLanes(_mm_unpacklo_epi8(v, Zero), CountLanes(c, c));
                    p[i] = u32(_mm_cvtsi128_si32(_mm_packus_epi16(lo, lo)));
                    ++i;
                }
            }
        }
#endif
        for (; i < n; ++i) {
            c += d[i];
            p[i] = BlendPixel(Math, p[i], Pixel, c);
        }
    }

    // Pixels [From, To) of a row (relative columns) with one coverage.
    void Run(std::uint32_t* Row, i64 From, i64 To, TCount c) const {
        if (From >= To) return;
        std::uint32_t* p = Row + (Base + From);
        const std::size_t n = std::size_t(To - From);
        std::size_t i = 0;
        if (c == TCount(F * F)) {
#if LUMENFACE_SSE2
            const __m128i v = _mm_set1_epi32(int(Pixel));
            for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
#endif
            for (; i < n; ++i) p[i] = Pixel;
        } else if (c == 0) {
#if LUMENFACE_SSE2
            const __m128i m = _mm_set1_epi32(0x00FFFFFF);
            for (; i + 4 <= n; i += 4) {
                __m128i* q = reinterpret_cast<__m128i*>(p + i);
                _mm_storeu_si128(q, _mm_and_si128(_mm_loadu_si128(q), m));
            }
#endif
            for (; i < n; ++i) p[i] &= 0x00FFFFFFu;
        } else {
            for (; i < n; ++i) p[i] = BlendPixel(Math, p[i], Pixel, c);
        }
    }

    // The flush of rows y .. y + Rows - 1 built by FullRow: the difference
    // array is nonzero only inside the edges' column intervals IvLo..IvHi
    // (sorted, since the edges keep their order), so the running sum is
    // taken there and the gaps between are runs of one coverage. The row is
    // described as segments first, then blended into each row.
    void FlushRuns(i64 y, std::size_t np, i64 Rows) {
        // Segment q: pixels [From, To) blended with the running sum of the
        // difference entries from c on (Blend 1), or a run of coverage c.
        i64* Seg = Segments;
        std::size_t ns = 0, nm = 0;
        auto Add = [&](i64 From, i64 To, TCount c, bool Blend) {
            i64* q = Seg + 4 * ns++;
            q[0] = From;
            q[1] = To;
            q[2] = i64(c);
            q[3] = Blend;
        };
        TCount* d = Delta.data();
        const i64 WLo = std::max<i64>(MinIdx, -Base);
        const i64 WHi = std::min<i64>(MaxIdx, i64(Surface.Width) - Base);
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
            Merged[2 * nm] = a;
            Merged[2 * nm + 1] = b;
            ++nm;
            Pos = b + 1;
        }
        if (std::max(Pos, WLo) < WHi) Add(std::max(Pos, WLo), WHi, c, false);
        for (i64 r = 0; r < Rows; ++r) {
            std::uint32_t* Row = Surface.Bits + std::ptrdiff_t(y + r) * Surface.Stride;
            for (std::size_t q = 0; q < ns; ++q) {
                const i64* S = Seg + 4 * q;
                TCount cc = TCount(S[2]);
                if (S[3])
                    BlendSpan(Row + (Base + S[0]), d + S[0], std::size_t(S[1] - S[0]), cc);
                else
                    Run(Row, S[0], S[1], cc);
            }
        }
        for (std::size_t q = 0; q < nm; ++q)
            std::fill(d + Merged[2 * q], d + Merged[2 * q + 1] + 1, TCount(0));
        ResetRow();
    }

    const TPixelSurface& Surface;
    TMath Math;
    i64 F;
    u32 Pixel;
    i64 Lo = 0, Hi = 0, Base = 0, Origin = 0;
    bool Clamped = false;
    i64 MinIdx = 0, MaxIdx = 0;
    TVec<TCount> Delta;
    // Whole-row working arrays, slices of Arena: per edge its x on each
    // subrow of the row (and room for one subrow sorted), its table (see
    // Enter), its state on the row's first subrow and x on the last, its
    // column interval; the merged intervals and the segments of a row.
    TVec<i64> Arena;
    i64* Xs = nullptr;
    i64* RowTable = nullptr;
    i64 *First = nullptr, *FirstFrac = nullptr, *Last = nullptr;
    i64 *IvLo = nullptr, *IvHi = nullptr;
    i64* Merged = nullptr;
    i64* Segments = nullptr;
#if LUMENFACE_SSE2
    bool Simd = false;
    __m128i Mult{}, Shift{}, ColorLanes{};
#endif
};

template <typename TMath, typename TCount>
void Scan(const TPixelSurface& Surface, TVec<TEdge>& Edges, COLORREF Color, i64 Factor,
          i64 XMin, i64 XMax, i64 J0) {
    using TRow = TScan<TMath, TCount>;
    const i64 HF = i64(Surface.Height) * Factor;
    TRow Row(Surface, Color, Factor, XMin, XMax, Edges.size(), Edges.get_allocator().resource());

    // Edges sorted by the subrow on which they become visible; the stepping
    // state of those that start above J0 is computed when they enter.
    TVec<TEdge> Active(Edges.get_allocator());
    Active.reserve(Edges.size());
    std::size_t Next = 0;
    const std::size_t n = Edges.size();
    i64 j = J0;
    i64 Phase = J0 % Factor;  // j mod Factor, kept without dividing per subrow
    i64 y = J0 / Factor;      // the pixel row of j
    i64 NextEvent = J0;       // first subrow on which an edge enters or leaves
    bool Pending = false;
    while ((Next < n || !Active.empty()) && j < HF) {
        if (Phase == 0 && Active.empty() && Edges[Next].YTop > j) {
            // Nothing to draw until the next edge enters.
            j = Edges[Next].YTop;
            if (j >= HF) break;
            Phase = j % Factor;
            y = j / Factor;
        }
        if (Phase == 0) Row.ResetRow();
        // Enter, then remove those that end here; nothing to do between the
        // subrows where some edge starts or ends.
        if (j >= NextEvent) {
            while (Next < n && Edges[Next].YTop <= j) {
                TEdge& E = Edges[Next++];
                if (E.YBottom <= j) continue;  // wholly above the visible rows
                if (E.YTop < j) {
                    // Hidden until now: X and Rem still hold the ends' x.
                    const TPoint U{std::int32_t(E.X), std::int32_t(E.YTop)};
                    const TPoint L{std::int32_t(E.Rem), std::int32_t(E.YBottom)};
                    MakeEdge(E, U, L, j - E.YTop);
                }
                if constexpr (TRow::RowPath) Row.Enter(E, Next - 1);
                Active.push_back(E);
            }
            for (std::size_t k = 0; k < Active.size();) {
                if (Active[k].YBottom == j) {
                    Active[k] = Active.back();
                    Active.pop_back();
                } else {
                    ++k;
                }
            }
            NextEvent = Next < n ? Edges[Next].YTop : HF;
            for (const TEdge& E : Active) NextEvent = std::min(NextEvent, E.YBottom);
        }
        if constexpr (TRow::RowPath) {
            if (Phase == 0 && NextEvent >= j + Factor && !Active.empty()) {
                const i64 Limit = std::min(NextEvent, HF) - j;
                i64 Rows = Active.size() == 2 ? Row.PairRows(Active, y, Limit / Factor) : 0;
                if (Rows == 0) Rows = Row.FullRow(Active, y, Limit);
                j += Rows * Factor;
                y += Rows;
                continue;
            }
        }
        SortByX(Active);
        for (std::size_t k = 0; k + 1 < Active.size(); k += 2) {
            if (Active[k].X < Active[k + 1].X) {
                Row.AddSpan(Active[k].X, Active[k + 1].X);
                Pending = true;
            }
        }
        for (TEdge& E : Active) Advance(E);
        if (Phase == Factor - 1) {
            if (Pending) Row.FlushRow(y);
            Pending = false;
            Phase = -1;
            ++y;
        }
        ++Phase;
        ++j;
    }
    if (Pending) Row.FlushRow(y);
}

}  // namespace

void FillPolygon(const TPixelSurface& Surface, const TPoint* Points, std::int32_t Count,
                 COLORREF FillColor, std::int32_t Factor) {
    if (Points == nullptr || Count < 2 || Factor < 1 || Surface.Bits == nullptr ||
        Surface.Width <= 0 || Surface.Height <= 0)
        return;
    const i64 F = Factor;
    const i64 HF = i64(Surface.Height) * F;

    // Edge table. An edge whose upper end lies above the surface keeps the
    // ends' x in X and Rem until it enters; its state is computed then.
    // Room for the edge table, the active edges and the row arrays of the
    // faces' shapes (a few edges, a few hundred columns).
    alignas(std::max_align_t) std::byte Block[12288];
    std::pmr::monotonic_buffer_resource Pool(Block, sizeof Block);
    TVec<TEdge> Edges(&Pool);
    Edges.reserve(std::size_t(Count));
    i64 XMin = std::numeric_limits<i64>::max();
    i64 XMax = std::numeric_limits<i64>::min();
    for (std::int32_t i = 0; i < Count; ++i) {
        const TPoint& P = Points[i];
        const TPoint& Q = Points[(i + 1 == Count) ? 0 : i + 1];
        XMin = std::min<i64>(XMin, P.X);
        XMax = std::max<i64>(XMax, P.X);
        if (P.Y == Q.Y) continue;
        const TPoint& U = P.Y < Q.Y ? P : Q;
        const TPoint& L = P.Y < Q.Y ? Q : P;
        TEdge& E = Edges.emplace_back();
        if (U.Y >= 0) {
            MakeEdge(E, U, L, 0);
        } else {
            E.YTop = U.Y;
            E.YBottom = L.Y;
            E.X = U.X;
            E.Rem = L.X;
        }
    }
    if (Edges.empty()) return;
    // By YTop; the order among equal keys does not matter. Few edges: by
    // insertion, without the merge sort's buffer.
    if (Edges.size() <= 32) {
        for (std::size_t k = 1; k < Edges.size(); ++k) {
            if (Edges[k].YTop < Edges[k - 1].YTop) {
                const TEdge E = Edges[k];
                std::size_t q = k;
                do {
                    Edges[q] = Edges[q - 1];
                    --q;
                } while (q > 0 && E.YTop < Edges[q - 1].YTop);
                Edges[q] = E;
            }
        }
    } else {
        std::sort(Edges.begin(), Edges.end(),
                  [](const TEdge& a, const TEdge& b) { return a.YTop < b.YTop; });
    }
    const i64 J0 = std::max<i64>(Edges.front().YTop, 0);
    if (J0 >= HF) return;

    if (F <= MaxFastFactor) {
        // The fast divisions need every relative x (at most Bound) to
        // satisfy Bound * F < 2^32.
        const i64 Lo = std::max<i64>(XMin, -1);
        const i64 Hi = std::min<i64>(XMax, i64(Surface.Width) * F);
        const i64 Bound = std::max<i64>(Hi - (FloorDiv(Lo, F) * F), 0);
        if (Bound * F < i64(Two32)) {
            Scan<TFastMath, std::int32_t>(Surface, Edges, FillColor, F, XMin, XMax, J0);
            return;
        }
    }
    Scan<TWideMath, i64>(Surface, Edges, FillColor, F, XMin, XMax, J0);
}

}  // namespace lumenface
