// Antialiased even-odd polygon fill on a subpixel grid, integers only.
//
// The rule it must match: every subrow's crossings sorted, each span
// between the first and second, third and fourth crossing adding one cell
// to the pixel it lies in for each subpixel cell it covers, and each pixel
// of a finished row blended with its cell count (see fill.h and detail/FillBlend.h).
// tests/core/raster/fillTest.cpp holds it to that, cell by cell, against the
// plain reference in tests/core/support/RasterReference.h, on the faces'
// shapes and on random ones, with and without SSE2 (native-scalar).
//
// The polygon is scanned one subrow at a time; every span [x0, x1) of a
// subrow adds one unit per covered cell to the pixel columns it crosses, and
// when a pixel row is complete every touched column of it is blended with
// its cell count (detail/FillCoverage.h). Subrows above the rows asked for
// (the surface's, or a run's) are not visited one by one: an edge that
// starts above enters at its exact stepped position on the first subrow
// scanned (closed form of the stepping, see MakeEdge in detail/FillEdge.h).
// Within runs the scan goes on from one run to the next below it and writes
// only the run's columns; the coverage is that of the whole polygon,
// clamped to the surface. Counts are in cells, not 256ths of a pixel: the
// blend a + (b - a) * c / M gives the same quotient for c = 256 * cells and
// M = 256 * Factor^2 as for cells and Factor^2.
//
// Whole pixel rows without an edge entering or leaving skip the subrow
// loop. With two edges that stay apart (the faces' convex outlines) each
// column's count is worked out directly from the edges' crossings and the
// pixels are written as they come (detail/FillEdgePair.h). Other rows gather a
// row's difference entries at once (detail/FillWholeRows.h).
#include "fill.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory_resource>
#include <type_traits>

#include "InsertionSort.h"
#include "IntMath.h"
#include "RasterInts.h"
#include "detail/FillBlend.h"
#include "detail/FillCoverage.h"
#include "detail/FillEdge.h"
#include "detail/FillEdgePair.h"
#include "detail/FillWholeRows.h"

namespace lumenface {
namespace {

using namespace raster;
using namespace raster::fill::detail;

// Room on the stack for the edge table, the active edges and the row
// arrays of the faces' shapes (a few edges, a few hundred columns); larger
// polygons spill to the heap.
constexpr std::size_t StackBlockBytes = 12 * 1024;

// The whole-row paths need the fast divisions and a small factor (the row
// arrays hold Factor x values per edge); the wide arithmetic goes without.
struct TNoWholeRows {
    template <typename TCov>
    TNoWholeRows(TCov&, std::size_t, std::pmr::memory_resource*) {}
};

template <typename TMath, typename TCount>
class TScan {
public:
    static constexpr bool RowPath = std::is_same_v<TMath, TFastMath>;

    TScan(const TPixelSurface& S, TVec<TEdge>& E, COLORREF Color, i64 Factor, i64 XMin, i64 XMax)
        : Edges(E),
          Blend(Color, Factor),
          Cov(S, Blend, XMin, XMax, E.get_allocator().resource()),
          Whole(Cov, E.size(), E.get_allocator().resource()),
          Active(E.get_allocator()),
          F(Factor),
          End(i64(S.Height) * Factor) {
        Active.reserve(Edges.size());
    }

    // Pixel rows [Top, Bottom) within columns [Left, Right) of the surface
    // (a run inside it). The scan goes on from where the last run ended
    // when this one starts there; else it starts again on Top, every edge
    // that crosses it entered there.
    void Within(i64 Left, i64 Top, i64 Right, i64 Bottom) {
        Cov.Cols.Window(Left, Right);
        if (Top * F != At) {
            Active.clear();
            Next = 0;
        }
        End = Bottom * F;
        Run(Top * F);
    }

private:
    // Edges sorted by the subrow on which they start; subrows from J0, the
    // first of a pixel row, up to End. Each edge is placed when it enters.
    void Run(i64 J0) {
        const std::size_t n = Edges.size();
        i64 j = J0;
        i64 Phase = 0;   // j mod F, kept without dividing per subrow
        i64 y = J0 / F;  // the pixel row of j
        NextEvent = J0;
        bool Pending = false;
        while ((Next < n || !Active.empty()) && j < End) {
            if (Phase == 0 && Active.empty() && Edges[Next].YTop > j) {
                // Nothing to draw until the next edge enters.
                j = Edges[Next].YTop;
                if (j >= End) break;
                Phase = j % F;
                y = j / F;
            }
            if (Phase == 0) Cov.ResetRow();
            // Nothing to do between the subrows where some edge starts or ends.
            if (j >= NextEvent) UpdateActive(j);
            if constexpr (RowPath) {
                if (Phase == 0 && NextEvent >= j + F && !Active.empty()) {
                    const i64 Rows = WholeRows(j, y);
                    j += Rows * F;
                    y += Rows;
                    continue;
                }
            }
            Pending |= Subrow();
            if (Phase == F - 1) {
                if (Pending) Cov.FlushRow(y);
                Pending = false;
                Phase = -1;
                ++y;
            }
            ++Phase;
            ++j;
        }
        if (Pending) Cov.FlushRow(y);
        // Where it stopped: at End, or below every edge, or above the next
        // edge to enter; a run that starts there goes on from this state.
        At = j;
    }

    // On subrow j: enters the edges that cross it and are not yet active,
    // then removes those that end there, and finds the next subrow on which
    // an edge enters or leaves. The table keeps the edges' ends: an edge is
    // placed on j in closed form, so that a scan can start on any subrow.
    void UpdateActive(i64 j) {
        const std::size_t n = Edges.size();
        while (Next < n && Edges[Next].YTop <= j) {
            TEdge E = Edges[Next++];
            if (E.YBottom <= j) continue;  // wholly above
            Enter(E, j);
            if constexpr (RowPath) Whole.Enter(E, Next - 1);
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
        NextEvent = Next < n ? Edges[Next].YTop : End;
        for (const TEdge& E : Active) NextEvent = std::min(NextEvent, E.YBottom);
    }

    // Whole pixel rows from y (subrow j, its first) up to the next event:
    // the two-edge path where it applies, else the whole-row path. Returns
    // the number of rows done, at least one.
    i64 WholeRows(i64 j, i64 y) {
        const i64 Limit = std::min(NextEvent, End) - j;
        i64 Rows = 0;
        if (Active.size() == 2) Rows = TEdgePair<TMath, TCount>::Rows(Cov, Active, y, Limit / F);
        if (Rows == 0) Rows = Whole.Rows(Active, y, Limit);
        return Rows;
    }

    // One subrow: its spans into the coverage, then every edge one subrow
    // on. Whether any span was added.
    bool Subrow() {
        bool Added = false;
        SortByX(Active);
        for (std::size_t k = 0; k + 1 < Active.size(); k += 2) {
            if (Active[k].X < Active[k + 1].X) {
                Cov.AddSpan(Active[k].X, Active[k + 1].X);
                Added = true;
            }
        }
        for (TEdge& E : Active) Advance(E);
        return Added;
    }

    TVec<TEdge>& Edges;
    TBlender<TMath, TCount> Blend;
    TCoverage<TMath, TCount> Cov;
    std::conditional_t<RowPath, TWholeRows<TMath, TCount>, TNoWholeRows> Whole;
    TVec<TEdge> Active;
    const i64 F;
    i64 End;               // the subrow below the run's rows
    i64 At = -1;           // the subrow the last run's scan stopped on
    std::size_t Next = 0;  // the first edge not yet entered
    i64 NextEvent = 0;     // first subrow on which an edge enters or leaves
};

// The polygon's edge table, horizontal edges left out, sorted by the subrow
// on which each starts, each edge by its ends (see Enter); XMin and XMax
// receive the polygon's x range.
void BuildEdges(TVec<TEdge>& Edges, const TPoint* Points, std::int32_t Count, i64& XMin,
                i64& XMax) {
    // Made in place in one cleared block: clearing edge by edge as each is
    // added cost more than the small polygons' edges themselves.
    Edges.resize(std::size_t(Count));
    std::size_t n = 0;
    XMin = std::numeric_limits<i64>::max();
    XMax = std::numeric_limits<i64>::min();
    for (std::int32_t i = 0; i < Count; ++i) {
        const TPoint& P = Points[i];
        const TPoint& Q = Points[(i + 1 == Count) ? 0 : i + 1];
        XMin = std::min<i64>(XMin, P.X);
        XMax = std::max<i64>(XMax, P.X);
        if (P.Y == Q.Y) continue;
        const TPoint& U = P.Y < Q.Y ? P : Q;
        const TPoint& L = P.Y < Q.Y ? Q : P;
        MakeEdgeEnds(Edges[n++], U, L);
    }
    Edges.resize(n);
    // By YTop; the order among equal keys does not matter. Few edges: by
    // insertion, without the merge sort's buffer.
    const auto ByTop = [](const TEdge& a, const TEdge& b) { return a.YTop < b.YTop; };
    if (Edges.size() <= 32)
        InsertionSort(Edges.begin(), Edges.end(), ByTop);
    else
        std::sort(Edges.begin(), Edges.end(), ByTop);
}

// Whether the fast divisions hold for the polygon's columns: every relative
// x (at most Bound) must satisfy Bound * F < 2^32, and F be small enough.
bool FastMathFits(const TPixelSurface& Surface, i64 F, i64 XMin, i64 XMax) {
    if (F > MaxFastFactor) return false;
    const i64 Lo = std::max<i64>(XMin, -1);
    const i64 Hi = std::min<i64>(XMax, i64(Surface.Width) * F);
    const i64 Bound = std::max<i64>(Hi - (FloorDiv(Lo, F) * F), 0);
    return Bound * F < i64(Two32);
}

// Each run, cut to the surface, that the polygon's rows and columns reach:
// a pixel column holds cells of the polygon only between those of XMin and
// XMax, a pixel row only between those of its first and last subrow.
template <typename TScanOf>
void FillRuns(TScanOf&& Scan, const TPixelSurface& Surface, std::span<const TRect> Runs,
              const TVec<TEdge>& Edges, i64 F, i64 XMin, i64 XMax) {
    i64 YMax = 0;
    for (const TEdge& E : Edges) YMax = std::max(YMax, E.YBottom);
    const i64 Top = FloorDiv(Edges.front().YTop, F), Bottom = FloorDiv(YMax - 1, F) + 1;
    const i64 Left = FloorDiv(XMin, F), Right = FloorDiv(XMax, F) + 1;
    for (const TRect& R : Runs) {
        const i64 x0 = std::max<i64>({R.Left, Left, 0}), x1 = std::min<i64>({R.Right, Right, Surface.Width});
        const i64 y0 = std::max<i64>({R.Top, Top, 0}), y1 = std::min<i64>({R.Bottom, Bottom, Surface.Height});
        if (x0 < x1 && y0 < y1) Scan.Within(x0, y0, x1, y1);
    }
}

}  // namespace

void FillPolygon(const TPixelSurface& Surface, const TPoint* Points, std::int32_t Count,
                 COLORREF FillColor, std::int32_t Factor) {
    const TRect All{0, 0, Surface.Width, Surface.Height};
    FillPolygonWithin(Surface, {&All, 1}, Points, Count, FillColor, Factor);
}

void FillPolygonWithin(const TPixelSurface& Surface, std::span<const TRect> Runs, const TPoint* Points,
                       std::int32_t Count, COLORREF FillColor, std::int32_t Factor) {
    if (Points == nullptr || Count < 2 || Factor < 1 || Surface.Bits == nullptr ||
        Surface.Width <= 0 || Surface.Height <= 0)
        return;
    const i64 F = Factor;
    alignas(std::max_align_t) std::byte Block[StackBlockBytes];
    std::pmr::monotonic_buffer_resource Pool(Block, sizeof Block);
    TVec<TEdge> Edges(&Pool);
    i64 XMin, XMax;
    BuildEdges(Edges, Points, Count, XMin, XMax);
    if (Edges.empty()) return;
    if (FastMathFits(Surface, F, XMin, XMax))
        FillRuns(TScan<TFastMath, std::int32_t>(Surface, Edges, FillColor, F, XMin, XMax), Surface, Runs, Edges,
                 F, XMin, XMax);
    else
        FillRuns(TScan<TWideMath, i64>(Surface, Edges, FillColor, F, XMin, XMax), Surface, Runs, Edges, F, XMin,
                 XMax);
}

}  // namespace lumenface
