// The coverage of one pixel row of the fill, gathered sparsely: a span
// [x0, x1) of a subrow adds at most four entries to a difference array (its
// two partial end columns and the start and end of its run of full columns),
// and the flush turns them into cell counts with one running sum over the
// touched range and blends each touched pixel.
//
// Columns are clipped here: x values are clamped to [-1, Width * Factor]
// before they reach the difference array. Clamping is monotone, so the
// sorted order of a subrow's crossings, the cells inside the surface and the
// touched column range seen from inside the surface are all those of the
// unclipped polygon; column -1 and column Width collect what lies beyond
// either side and are never written back.
//
// The rule: coverage counted cell by cell, each pixel blended once per row;
// held by tests/core/raster/fillTest.cpp against support/RasterReference.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "FillBlend.h"
#include "FillEdge.h"
#include "IntMath.h"

// The fill's own pieces: fill.cpp alone includes them, and its own
// translation unit alone uses them (internal linkage, for the inliner).
namespace lumenface::raster::fill::detail {
namespace {

// Where a row's crossings fall among the surface's columns: crossings are
// clamped to [Lo, Hi] and taken relative to Origin, the x of the first
// relative column, whose pixel column is Base; the columns written are
// [WLo, WHi) in relative terms, the surface's or a window of them. F
// subpixels make a pixel.
struct TColumns {
    i64 F = 1;
    i64 Lo = 0, Hi = 0, Base = 0, Origin = 0;
    i64 WLo = 0, WHi = 0;

    // For a surface width pixels wide and crossings in [XMin, XMax].
    TColumns(i64 Factor, std::int32_t Width, i64 XMin, i64 XMax) : F(Factor) {
        // Crossings are clamped to [-1, Width * F] and further to the
        // polygon's own x range.
        Lo = std::max<i64>(XMin, -1);
        Hi = std::min<i64>(XMax, i64(Width) * F);
        if (Hi < Lo) Hi = Lo;  // polygon wholly beside the surface
        Base = FloorDiv(Lo, F);
        Origin = Base * F;
        WLo = -Base;
        WHi = i64(Width) - Base;
    }

    // Writes pixel columns [Left, Right) only, within the surface. The
    // clamp stays the surface's, so the counts there are those of the
    // whole fill.
    void Window(i64 Left, i64 Right) {
        WLo = Left - Base;
        WHi = Right - Base;
    }

    // Clamped, relative x of a crossing, split into column and remainder.
    template <typename TMath>
    void Split(const TMath& Math, i64 x, i64& c, i64& r) const {
        x = std::clamp(x, Lo, Hi) - Origin;
        c = Math.Div(x);
        r = x - c * F;
    }
};

// The difference array of the pixel row being scanned, over the columns of
// the crossings.
template <typename TMath, typename TCount>
class TCoverage {
public:
    TCoverage(const TPixelSurface& S, const TBlender<TMath, TCount>& B, i64 XMin, i64 XMax,
              std::pmr::memory_resource* Pool)
        : Surface(S), Blend(B), Cols(B.F, S.Width, XMin, XMax), Delta(Pool) {
        Clamped = XMin < Cols.Lo || XMax > Cols.Hi;
        const i64 Count = FloorDiv(Cols.Hi, Cols.F) - Cols.Base + 1;
        Delta.assign(std::size_t(Count + 2), TCount(0));
        ResetRow();
    }

    void ResetRow() {
        MinIdx = std::numeric_limits<i64>::max();
        MaxIdx = std::numeric_limits<i64>::min();
    }

    void Column(i64 x, i64& c, i64& r) const { Cols.Split(Blend.Math, x, c, r); }

    // Coverage of [x0, x1) on one subrow; x0 < x1 before clamping.
    void AddSpan(i64 x0, i64 x1) {
        i64 c0, r0, c1, r1;
        Column(x0, c0, r0);
        Column(x1, c1, r1);
        if (c0 < MinIdx) MinIdx = c0;
        if (c1 + 1 > MaxIdx) MaxIdx = c1 + 1;
        TCount* d = Delta.data();
        d[c0] += TCount(Cols.F - r0);
        d[c0 + 1] += TCount(r0);
        d[c1] += TCount(r1 - Cols.F);
        d[c1 + 1] -= TCount(r1);
    }

    // Blends the touched columns of pixel row y that lie inside the surface
    // and clears the difference array over the touched range.
    void FlushRow(i64 y) {
        if (MaxIdx <= MinIdx) return;
        TCount* d = Delta.data();
        const i64 First = std::max<i64>(MinIdx, Cols.WLo);
        const i64 Last = std::min<i64>(MaxIdx, Cols.WHi);
        TCount c = 0;
        for (i64 i = MinIdx; i < First; ++i) c += d[i];
        if (First < Last) Blend.Span(Pixel(y, First), d + First, std::size_t(Last - First), c);
        std::fill(d + MinIdx, d + MaxIdx + 1, TCount(0));
        ResetRow();
    }

    // The pixel of row y at relative column i.
    std::uint32_t* Pixel(i64 y, i64 i) const {
        return Surface.Bits + std::ptrdiff_t(y) * Surface.Stride + (Cols.Base + i);
    }

    // Pixels [From, To) of row y (relative columns) with one coverage.
    void Run(i64 y, i64 From, i64 To, TCount c) const { Blend.Run(Pixel(y, From), To - From, c); }

    const TPixelSurface& Surface;
    const TBlender<TMath, TCount>& Blend;
    TColumns Cols;
    bool Clamped = false;  // whether the clamp cuts the polygon
    // The touched range of the difference array: [MinIdx, MaxIdx].
    i64 MinIdx = 0, MaxIdx = 0;
    TVec<TCount> Delta;
};

}  // namespace
}  // namespace lumenface::raster::fill::detail
