// Antialiased even-odd polygon fill on a subpixel grid, integers only.
//
// The polygon is scanned one subrow at a time; every span [x0, x1) of a
// subrow adds one unit per covered cell to the pixel columns it crosses, and
// when a pixel row is complete every touched column of it is blended with
// its cell count. Subrows above the surface are not visited one by one: an
// edge that starts above the top enters at its exact stepped position on the
// first visible subrow (closed form of the stepping, see EdgeAt).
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
#include "fill.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace lumenface {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
using u32 = std::uint32_t;

// Factor up to this keeps the blend's product (255 * Factor^2 per channel)
// and the reciprocal multiplies exact in 32 bits; larger factors take the
// 64-bit path.
constexpr i64 MaxFastFactor = 64;
constexpr u64 Two32 = u64(1) << 32;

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
};

// floor(a / b) for b > 0.
i64 FloorDiv(i64 a, i64 b) {
    i64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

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
TEdge MakeEdge(const TPoint& U, const TPoint& L, i64 k) {
    TEdge E{};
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
    return E;
}

inline void Advance(TEdge& E) {
    E.X += E.Step;
    E.Frac += E.Rem;
    if (E.Frac >= E.DY) {
        E.Frac -= E.DY;
        E.X += E.Carry;
    }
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
template <typename TMath, typename TCount>
inline u32 BlendChannel(const TMath& Math, u32 a, u32 b, TCount c) {
    if (b >= a) {
        if constexpr (sizeof(TCount) == 4)
            return a + Math.DivM((b - a) * u32(c));
        else
            return a + u32(Math.DivM(i64(b - a), c));
    }
    if constexpr (sizeof(TCount) == 4)
        return a - Math.DivM((a - b) * u32(c));
    else
        return a - u32(Math.DivM(i64(a - b), c));
}

template <typename TMath, typename TCount>
class TScan {
public:
    TScan(const TPixelSurface& S, COLORREF Color, i64 Factor, i64 XMin, i64 XMax)
        : Surface(S), Math(Factor), F(Factor), Pixel(PixelFromColor(Color)) {
        // Crossings are clamped to [-1, Width * F] and further to the
        // polygon's own x range; columns are stored relative to Base.
        const i64 WF = i64(S.Width) * Factor;
        Lo = std::max<i64>(XMin, -1);
        Hi = std::min<i64>(XMax, WF);
        if (Hi < Lo) Hi = Lo;  // polygon wholly beside the surface
        Base = FloorDiv(Lo, Factor);
        Origin = Base * Factor;
        const i64 Cols = FloorDiv(Hi, Factor) - Base + 1;
        Delta.assign(std::size_t(Cols + 2), TCount(0));
        ResetRow();
    }

    // Largest relative x the divisions see.
    i64 RelBound() const { return Hi - Origin; }

    void ResetRow() {
        MinIdx = std::numeric_limits<i64>::max();
        MaxIdx = std::numeric_limits<i64>::min();
    }

    // Coverage of [x0, x1) on one subrow; x0 < x1 before clamping.
    void AddSpan(i64 x0, i64 x1) {
        x0 = std::clamp(x0, Lo, Hi) - Origin;
        x1 = std::clamp(x1, Lo, Hi) - Origin;
        const i64 c0 = Math.Div(x0);
        const i64 c1 = Math.Div(x1);
        if (c0 < MinIdx) MinIdx = c0;
        if (c1 + 1 > MaxIdx) MaxIdx = c1 + 1;
        TCount* d = Delta.data();
        if (c0 == c1) {
            const TCount n = TCount(x1 - x0);
            d[c0] += n;
            d[c0 + 1] -= n;
        } else {
            const TCount a0 = TCount(F - (x0 - c0 * F));
            const TCount a1 = TCount(x1 - c1 * F);
            const TCount full = TCount(F);
            d[c0] += a0;
            d[c0 + 1] += full - a0;
            d[c1] += a1 - full;
            d[c1 + 1] -= a1;
        }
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
        i64 i = MinIdx;
        for (; i < First; ++i) {
            c += d[i];
            d[i] = 0;
        }
        const TCount Full = TCount(F * F);
        const u32 br = Pixel >> 16, bg = (Pixel >> 8) & 0xFF, bb = Pixel & 0xFF;
        std::uint32_t* p = Row + (Base + i);
        for (; i < Last; ++i, ++p) {
            c += d[i];
            d[i] = 0;
            if (c == Full) {
                *p = Pixel;
            } else if (c == 0) {
                *p &= 0x00FFFFFFu;
            } else {
                const u32 v = *p;
                const u32 r = BlendChannel(Math, (v >> 16) & 0xFF, br, c);
                const u32 g = BlendChannel(Math, (v >> 8) & 0xFF, bg, c);
                const u32 b = BlendChannel(Math, v & 0xFF, bb, c);
                *p = (r << 16) | (g << 8) | b;
            }
        }
        for (; i <= MaxIdx; ++i) d[i] = 0;
        ResetRow();
    }

private:
    const TPixelSurface& Surface;
    TMath Math;
    i64 F;
    u32 Pixel;
    i64 Lo = 0, Hi = 0, Base = 0, Origin = 0;
    i64 MinIdx = 0, MaxIdx = 0;
    std::vector<TCount> Delta;
};

template <typename TMath, typename TCount>
void Scan(const TPixelSurface& Surface, std::vector<TEdge>& Edges, COLORREF Color, i64 Factor,
          i64 XMin, i64 XMax, i64 J0) {
    const i64 HF = i64(Surface.Height) * Factor;
    TScan<TMath, TCount> Row(Surface, Color, Factor, XMin, XMax);

    // Edges sorted by the subrow on which they become visible; the stepping
    // state of those that start above J0 is computed when they enter.
    std::vector<TEdge> Active;
    Active.reserve(Edges.size());
    std::size_t Next = 0;
    const std::size_t n = Edges.size();
    i64 j = J0;
    i64 Phase = J0 % Factor;
    i64 NextEvent = J0;  // first subrow on which an edge enters or leaves  // j mod Factor, kept without dividing per subrow
    bool Pending = false;
    while ((Next < n || !Active.empty()) && j < HF) {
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
                E = MakeEdge(U, L, j - E.YTop);
            }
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
        // Insertion sort by X: the order rarely changes between subrows.
        for (std::size_t k = 1; k < Active.size(); ++k) {
            if (Active[k].X < Active[k - 1].X) {
                TEdge E = Active[k];
                std::size_t q = k;
                do {
                    Active[q] = Active[q - 1];
                    --q;
                } while (q > 0 && E.X < Active[q - 1].X);
                Active[q] = E;
            }
        }
        for (std::size_t k = 0; k + 1 < Active.size(); k += 2) {
            if (Active[k].X < Active[k + 1].X) {
                Row.AddSpan(Active[k].X, Active[k + 1].X);
                Pending = true;
            }
        }
        for (TEdge& E : Active) Advance(E);
        if (Phase == Factor - 1) {
            if (Pending) Row.FlushRow(j / Factor);
            Pending = false;
            Phase = -1;
        }
        ++Phase;
        ++j;
    }
    if (Pending) Row.FlushRow((j - 1) / Factor);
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
    std::vector<TEdge> Edges;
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
        if (U.Y >= 0) {
            Edges.push_back(MakeEdge(U, L, 0));
        } else {
            TEdge E{};
            E.YTop = U.Y;
            E.YBottom = L.Y;
            E.X = U.X;
            E.Rem = L.X;
            Edges.push_back(E);
        }
    }
    if (Edges.empty()) return;
    std::stable_sort(Edges.begin(), Edges.end(),
                     [](const TEdge& a, const TEdge& b) { return a.YTop < b.YTop; });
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
