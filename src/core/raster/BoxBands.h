// Both passes of the blur band by band: the horizontal pass finishes the
// rows of one band, then every strip of the vertical pass advances as far
// as the rows finished so far allow, its window sums and ring carried from
// band to band. Each band's rows are still in the cache when the strips
// read them, where rows first and columns after would walk the whole area
// twice, and at 4K twice through memory.
//
// The rule: the pixels of all rows first, then all columns. A strip reads
// row y only once every row up to y has been through the horizontal pass
// (AdvanceStrip reads no further than the rows it is told are done), and a
// strip writes row y only after it has read y + r, so the horizontal pass,
// which only touches rows not yet done, never meets a pixel a strip wrote.
// tests/core/raster/FXTest.cpp holds the result against the reference in
// support/RasterReference.h (StripsAdvancedBandByBandMatchTheReference and
// every other comparison of both passes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BoxDivision.h"
#include "BoxStripState.h"
#include "RasterInts.h"
#include "Sse2.h"
#include "Types.h"

#if LUMENFACE_SSE2
namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it alone

// One rectangle of the horizontal pass and its first row not yet filtered.
struct TRowsLeft {
    TRect R;
    std::int32_t Next;
};

// What the bands work through: the rectangles of rows and the strips of
// columns (either may be empty), and the strips' rings, each a block of
// (r + 1) * MaxStripPixels pixels that a finished strip hands on.
struct TBands {
    std::vector<TRowsLeft> Rows;
    std::vector<TStripState> Strips;
    std::vector<std::size_t> RowsActive, StripsActive;
    std::vector<u32> Rings;
    std::vector<std::size_t> FreeRings;

    void Clear() {
        Rows.clear();
        Strips.clear();
    }
};

// A ring for a strip that starts: a block handed on, or a new one. The
// strip writes each of its rows before it reads it.
void TakeRing(TBands& B, TStripState& S, i64 r) {
    const std::size_t Block = std::size_t(r + 1) * MaxStripPixels;
    if (B.FreeRings.empty()) {
        B.FreeRings.push_back(B.Rings.size());
        B.Rings.resize(B.Rings.size() + Block);
    }
    S.Ring = B.FreeRings.back();
    B.FreeRings.pop_back();
}

// Advances strip k to the rows before Done; true when it has finished.
bool AdvanceTo(TBands& B, std::size_t k, std::int32_t Done, i64 r, const TDivisorU16& Div) {
    TStripState& S = B.Strips[k];
    S.Advance(S, B.Rings.data() + S.Ring, i64(Done) - S.FirstRow, r, Div.Mul, Div.Shift);
    if (S.Next < S.Rows) return false;
    B.FreeRings.push_back(S.Ring);
    return true;
}

// Runs the bands over a surface of Height rows: FilterRows(R, y0, y1)
// filters rows [y0, y1) of rectangle R horizontally; the strips advance
// with radius r (Div its 16-bit reciprocal). Bands of BandRows rows, or one
// band of all rows when the rows rectangles hold at most OneBandBytes.
template <typename TFilterRows>
void RunBands(TBands& B, std::int32_t Height, std::int32_t BandRows, i64 OneBandBytes, i64 r,
              const TDivisorU16& Div, TFilterRows&& FilterRows) {
    // Sorted in place: once warmed up, a frame allocates nothing.
    std::sort(B.Rows.begin(), B.Rows.end(),
                     [](const TRowsLeft& a, const TRowsLeft& b) { return a.R.Top < b.R.Top; });
    std::sort(B.Strips.begin(), B.Strips.end(),
                     [](const TStripState& a, const TStripState& b) { return a.FirstRow < b.FirstRow; });
    B.RowsActive.clear();
    B.StripsActive.clear();
    B.FreeRings.clear();
    B.Rings.clear();
    i64 RowBytes = 0;
    for (const TRowsLeft& L : B.Rows) RowBytes += (i64(L.R.Right) - L.R.Left) * (i64(L.R.Bottom) - L.R.Top) * 4;
    const std::int32_t Step = RowBytes <= OneBandBytes ? Height : std::max(BandRows, 1);
    std::size_t NextRows = 0, NextStrip = 0;
    for (std::int32_t Done = 0; Done < Height;) {
        Done = std::int32_t(std::min<i64>(Height, i64(Done) + Step));
        while (NextRows < B.Rows.size() && B.Rows[NextRows].R.Top < Done) B.RowsActive.push_back(NextRows++);
        std::erase_if(B.RowsActive, [&](std::size_t k) {
            TRowsLeft& L = B.Rows[k];
            const std::int32_t To = std::min(L.R.Bottom, Done);
            FilterRows(L.R, L.Next, To);
            L.Next = To;
            return To == L.R.Bottom;
        });
        std::erase_if(B.StripsActive, [&](std::size_t k) { return AdvanceTo(B, k, Done, r, Div); });
        for (; NextStrip < B.Strips.size() && B.Strips[NextStrip].FirstRow < Done; ++NextStrip) {
            TakeRing(B, B.Strips[NextStrip], r);
            if (!AdvanceTo(B, NextStrip, Done, r, Div)) B.StripsActive.push_back(NextStrip);
        }
        if (B.RowsActive.empty() && B.StripsActive.empty() && NextRows == B.Rows.size() &&
            NextStrip == B.Strips.size())
            break;
    }
}

}  // namespace
}  // namespace lumenface::raster::fx
#endif  // LUMENFACE_SSE2
