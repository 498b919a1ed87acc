// Box blur and channel scaling on 32-bit frame-buffer pixels.
//
// The rule the blur must match: per channel, the sum over the window
// [i - r, i + r] cut off at the span's ends, divided by the fixed D = 2r + 1
// with truncation, every output from the span's values before the filter.
// tests/core/raster/FXTest.cpp holds every path to it, window by window,
// against the plain reference in tests/core/support/RasterReference.h, and
// the native-scalar build runs the same tests without the SSE2 paths, and
// where the processor has AVX2 they run both the 128-bit kernels and the
// 256-bit ones of FXAvx2.cpp (the strips, the groups of rows, the rows'
// running sums and the fade's multiply, eight pixels a vector), which the
// blurs and fades take there (TSimdPath).
//
// The passes get there in these ways, all giving the same pixels:
//  - 16-bit lanes (SSE2), when every window sum fits 16 bits (D <= 257) and
//    a 16-bit reciprocal is exact for every sum up to 255 * D (BoxDivision.h):
//    rows go four at a time (eight in 256 bits) through transposed blocks,
//    their window sums in vertical lanes (BoxRowGroups.h); the rows left
//    over, and columns on surfaces narrower than four, take window sums as
//    differences of running sums (BoxRunningSums.h); the vertical pass runs
//    strips of four or more adjacent columns row by row (BoxStrips.h), band
//    by band after the rows each band needs (BoxBands.h), and the columns
//    left over in groups of sixteen lanes once all rows are done
//    (BoxColumnLanes.h);
//  - otherwise 64-bit sums, one span at a time (BoxScalar.h), with an exact
//    32-bit reciprocal (D <= MaxMagic32Divisor) or a hardware division.
// Every path filters only the stretches of a span that reach a pixel that
// is not black (LitStretches.h): a face drawn on a cleared frame leaves most
// of the blurred area black, and black stays black. BoxBlurRow and
// BoxBlurColumn are the passes on a surface of one row or one column.
//
// The channel scaling (ChannelScale.h) goes through one table of the 256
// results per call, for a run or for every row of every rectangle.
#include "FX.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BoxBands.h"
#include "BoxColumnLanes.h"
#include "BoxDivision.h"
#include "BoxRowGroups.h"
#include "BoxRunningSums.h"
#include "BoxScalar.h"
#include "BoxStrips.h"
#include "ChannelScale.h"
#include "FXAvx2.h"
#include "FXPixel.h"
#include "RasterInts.h"

namespace lumenface {
namespace {

using namespace raster;
using namespace raster::fx;

// Whether the 256-bit kernels of FXAvx2.h run for Path.
bool Wide(TSimdPath Path) {
#if defined(LUMENFACE_AVX2_PATH)
    return Path == TSimdPath::Avx2 && CanRun(TSimdPath::Avx2);
#else
    (void)Path;
    return false;
#endif
}

// Rectangle clipped to the surface: the blur and the fade never touch memory
// outside it, whatever rectangles they are given.
TRect ClipToSurface(const TRect& R, const TPixelSurface& Surface) {
    return Intersection(R, {0, 0, Surface.Width, Surface.Height});
}

// A columns rectangle (Left..Right rows, Top..Bottom columns) in frame
// coordinates.
TRect Exchanged(const TRect& C) { return {C.Top, C.Left, C.Bottom, C.Right}; }

}  // namespace

// The scratch of BlurSpans: the line buffers of the scalar spans and the
// ring of the narrow columns; the running sums of the rows and of the
// narrow columns; the narrow column spans and their grouping order; the
// bands and their strips.
struct TBlurBuffers::TScratch {
    std::vector<u32> LineBuffer, RowBuffer, Columns;
    std::vector<u64> Pre, ColumnPre;
#if LUMENFACE_SSE2
    std::vector<TColumnSpan> Narrow;
    std::vector<std::size_t> Next;
    TBands Bands;
#endif
};

TBlurBuffers::TBlurBuffers() = default;
TBlurBuffers::~TBlurBuffers() = default;

namespace {

using TBlurScratch = TBlurBuffers::TScratch;

// Largest span length among the rectangles, clipped; Rows: spans run along
// rows (Right - Left), else along columns of exchanged rectangles.
i64 LongestSpan(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count, bool Rows) {
    i64 Longest = 0;
    for (std::int32_t k = 0; k < Count; ++k) {
        const TRect R = ClipToSurface(Rows ? Rects[k] : Exchanged(Rects[k]), Surface);
        if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
        Longest = std::max<i64>(Longest, Rows ? i64(R.Right) - R.Left : i64(R.Bottom) - R.Top);
    }
    return Longest;
}

// The horizontal filter of some rows of a rectangle of the rows pass
// (clipped to the surface), the lit stretches of each group of rows or row
// left over: in 16-bit lanes, 256-bit vectors when Avx2, or in 64-bit sums
// past their limit.
class TRowFilter {
public:
    TRowFilter(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count, i64 r,
               TBlurScratch& Scratch, [[maybe_unused]] bool Avx2)
        : Surface(Surface), r(r), Scratch(Scratch)
#if LUMENFACE_SSE2
          , Avx2(Avx2), Div(2 * r + 1)
#endif
    {
        const i64 Longest = LongestSpan(Surface, Rects, Count, true);
#if LUMENFACE_SSE2
        if (Div.Valid) {
            Scratch.Pre.assign(std::size_t(Longest + 2 * r + 4), 0);
            Scratch.Columns.resize(std::size_t(GroupColumns(Longest, r, GroupRows()) * GroupRows()));
            return;
        }
#endif
        Scratch.RowBuffer.resize(std::size_t(Longest));
    }

    void operator()(const TRect& R, std::int32_t y0, std::int32_t y1) const {
        const i64 N = i64(R.Right) - R.Left;
        u32* First = Surface.Bits + std::ptrdiff_t(y0) * Surface.Stride + R.Left;
        std::int32_t y = y0;
#if LUMENFACE_SSE2
        if (Div.Valid)
            for (const int P = GroupRows(); y1 - y >= P; y += P, First += std::ptrdiff_t(P) * Surface.Stride)
                Group(First, N);
#endif
        for (; y < y1; ++y, First += Surface.Stride) Row(First, N);
    }

private:
#if LUMENFACE_SSE2
    // Rows filtered together through transposes (BoxRowGroups.h): as many
    // as a vector holds pixels.
    int GroupRows() const { return Avx2 ? 8 : TLanes128::Pixels; }

    void Group(u32* First, i64 N) const {
#if defined(LUMENFACE_AVX2_PATH)
        if (Avx2) return avx2::FilterLitRows(First, Surface.Stride, N, r, Scratch.Columns.data());
#endif
        FilterLitRowGroup<TLanes128>(First, Surface.Stride, N, r, Scratch.Columns.data(), Div);
    }
#endif

    void Row(u32* First, i64 N) const {
#if LUMENFACE_SSE2
        if (Div.Valid) {
#if defined(LUMENFACE_AVX2_PATH)
            if (Avx2) return avx2::FilterLitRow(First, N, r, Scratch.Pre.data());
#endif
            return FilterLitSpanRunning(First, 1, N, r, Scratch.Pre.data(), Div);
        }
#endif
        FilterRowScalar(First, Scratch.RowBuffer.data(), N, r);
    }

    const TPixelSurface& Surface;
    i64 r;
    TBlurScratch& Scratch;
#if LUMENFACE_SSE2
    bool Avx2;
    TDivisorU16 Div;
#endif
};

// Every row span of the rectangles, in list order.
void RowPass(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count, i64 r,
             TBlurScratch& Scratch, bool Avx2) {
    const TRowFilter Filter(Surface, Rects, Count, r, Scratch, Avx2);
    for (std::int32_t k = 0; k < Count; ++k) {
        const TRect R = ClipToSurface(Rects[k], Surface);
        if (R.Right > R.Left && R.Bottom > R.Top) Filter(R, R.Top, R.Bottom);
    }
}

// Every column span of the (exchanged) rectangles in 64-bit sums, column by
// column.
void ScalarColumnPass(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count, i64 r,
                      TBlurScratch& Scratch) {
    for (std::int32_t k = 0; k < Count; ++k) {
        const TRect R = ClipToSurface(Exchanged(Rects[k]), Surface);
        if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
        const i64 N = i64(R.Bottom) - R.Top;
        Scratch.LineBuffer.resize(std::size_t(N));
        FilterColumnsScalar(Surface.Bits + std::ptrdiff_t(R.Top) * Surface.Stride + R.Left, Surface.Stride,
                            i64(R.Right) - R.Left, N, r, Scratch.LineBuffer.data());
    }
}

#if LUMENFACE_SSE2
// The strips of W adjacent columns (a multiple of four) from Top, N rows
// from frame row FirstRow: as wide as the vectors allow, widest first.
void AddStrips(TBands& B, u32* Top, std::int32_t FirstRow, std::ptrdiff_t Stride, i64 W, i64 N,
               [[maybe_unused]] bool Avx2) {
    i64 x = 0;
    const auto Add = [&](int Pixels, TStripAdvance Advance) {
        TStripState S;
        S.Top = Top + x;
        S.Stride = Stride;
        S.Rows = N;
        S.FirstRow = FirstRow;
        S.Pixels = Pixels;
        S.Advance = Advance;
        B.Strips.push_back(S);
        x += Pixels;
    };
#if defined(LUMENFACE_AVX2_PATH)
    if (Avx2)
        for (const int Pixels : {32, 16, 8})
            while (W - x >= Pixels) Add(Pixels, avx2::StripAdvance(Pixels));
#endif
    while (W - x >= MaxLanes) Add(MaxLanes, StripAdvance128(MaxLanes));
    if (x < W) Add(int(W - x), StripAdvance128(int(W - x)));
}

// The columns rectangles as strips of four or more adjacent columns, in the
// bands, and the columns left over (all of a rectangle narrower than four),
// one pixel column each, in Scratch.Narrow.
void PlanColumns(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count,
                 TBlurScratch& Scratch, bool Avx2) {
    Scratch.Narrow.clear();
    Scratch.Narrow.reserve(std::size_t(Count) * 2);
    for (std::int32_t k = 0; k < Count; ++k) {
        const TRect R = ClipToSurface(Exchanged(Rects[k]), Surface);
        if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
        const i64 W = i64(R.Right) - R.Left;
        const i64 Strips = W & ~i64(VectorPixels - 1);
        if (Strips > 0)
            AddStrips(Scratch.Bands, Surface.Bits + std::ptrdiff_t(R.Top) * Surface.Stride + R.Left, R.Top,
                      Surface.Stride, Strips, i64(R.Bottom) - R.Top, Avx2);
        for (i64 x = Strips; x < W; ++x) Scratch.Narrow.push_back({std::int32_t(R.Left + x), R.Top, R.Bottom});
    }
}

// Both passes in 16-bit lanes for the columns: the rows and the strips in
// bands (BoxBands.h), then the narrow columns, whose rows are all done by
// then.
void BandedPasses(const TPixelSurface& Surface, const TRect* RowRects, std::int32_t RowCount, i64 RowRadius,
                  const TRect* ColRects, std::int32_t ColCount, i64 r, const TBlurBuffers& Buffers,
                  TBlurScratch& Scratch, bool Avx2) {
    TBands& B = Scratch.Bands;
    B.Clear();
    for (std::int32_t k = 0; k < RowCount; ++k) {
        const TRect R = ClipToSurface(RowRects[k], Surface);
        if (R.Right > R.Left && R.Bottom > R.Top) B.Rows.push_back({R, R.Top});
    }
    const TRowFilter Filter(Surface, RowRects, RowCount, RowRadius, Scratch, Avx2);
    PlanColumns(Surface, ColRects, ColCount, Scratch, Avx2);
    const TDivisorU16 Div(2 * r + 1);
    RunBands(B, Surface.Height, Buffers.BandRows, Buffers.OneBandBytes, r, Div, Filter);
    if (Scratch.Narrow.empty()) return;
    Scratch.ColumnPre.assign(std::size_t(LongestSpan(Surface, ColRects, ColCount, false) + 2 * r + 4), 0);
    Scratch.LineBuffer.resize(std::size_t(std::min<i64>(r + 1, Surface.Height) * MaxLanes));
    FilterColumnSpans(Surface, Scratch.Narrow, Scratch.Next, r, Scratch.LineBuffer.data(),
                      Scratch.ColumnPre.data(), Div);
}
#endif

}  // namespace

void BlurSpans(const TPixelSurface& Surface, const TRect* RowRects, std::int32_t RowCount,
               std::int32_t RowRadius, const TRect* ColRects, std::int32_t ColCount,
               std::int32_t ColRadius) {
    TBlurBuffers buffers;
    BlurSpans(Surface, RowRects, RowCount, RowRadius, ColRects, ColCount, ColRadius, buffers);
}

void BlurSpans(const TPixelSurface& Surface, const TRect* RowRects, std::int32_t RowCount,
               std::int32_t RowRadius, const TRect* ColRects, std::int32_t ColCount,
               std::int32_t ColRadius, TBlurBuffers& Buffers) {
    if (Surface.Bits == nullptr) return;
    if (!Buffers.Scratch) Buffers.Scratch = std::make_unique<TBlurScratch>();  // once, on the first blur
    TBlurScratch& Scratch = *Buffers.Scratch;
    const bool Avx2 = Wide(Buffers.Path);
    const bool Rows = RowRadius > 0 && RowCount > 0 && RowRects != nullptr;
    const bool Columns = ColRadius > 0 && ColCount > 0 && ColRects != nullptr;
#if LUMENFACE_SSE2
    if (Columns && TDivisorU16(2 * i64(ColRadius) + 1).Valid) {
        return BandedPasses(Surface, RowRects, Rows ? RowCount : 0, RowRadius, ColRects, ColCount, ColRadius,
                            Buffers, Scratch, Avx2);
    }
#endif
    if (Rows) RowPass(Surface, RowRects, RowCount, RowRadius, Scratch, Avx2);
    if (Columns) ScalarColumnPass(Surface, ColRects, ColCount, ColRadius, Scratch);
}

void BoxBlurRow(std::uint32_t* First, std::uint32_t* LineBuffer, std::int32_t Length,
                std::int32_t Radius) {
    if (First == nullptr || LineBuffer == nullptr || Length <= 0 || Radius <= 0) return;
    const TRect Row{0, 0, Length, 1};
    BlurSpans({First, Length, 1, Length}, &Row, 1, Radius, nullptr, 0, 0);
}

void BoxBlurColumn(std::uint32_t* First, std::int32_t Stride, std::uint32_t* LineBuffer,
                   std::int32_t Length, std::int32_t Radius) {
    if (First == nullptr || LineBuffer == nullptr || Length <= 0 || Radius <= 0) return;
    const TRect Column{0, 0, Length, 1};  // rows 0 .. Length - 1 of column 0, exchanged
    BlurSpans({First, 1, Length, Stride}, nullptr, 0, 0, &Column, 1, Radius);
}

void ScalePixels(std::uint32_t* Pixels, std::uint32_t Count, std::uint32_t Num, std::uint32_t Den) {
    if (Pixels == nullptr || Count == 0 || Den == 0) return;
    ScaleRun(Pixels, Count, TScaleTable(Num, Den), Wide(BestSimdPath()));
}

void ScaleRects(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count,
                std::uint32_t Num, std::uint32_t Den) {
    ScaleRects(Surface, Rects, Count, Num, Den, BestSimdPath());
}

void ScaleRects(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count,
                std::uint32_t Num, std::uint32_t Den, TSimdPath Path) {
    if (Surface.Bits == nullptr || Rects == nullptr || Count <= 0 || Den == 0) return;
    const TScaleTable Table(Num, Den);
    const bool Avx2 = Wide(Path);
    for (std::int32_t k = 0; k < Count; ++k) {
        const TRect R = ClipToSurface(Rects[k], Surface);
        if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
        for (std::int32_t y = R.Top; y < R.Bottom; ++y)
            ScaleRun(Surface.Bits + std::ptrdiff_t(y) * Surface.Stride + R.Left,
                     u64(R.Right - R.Left), Table, Avx2);
    }
}

}  // namespace lumenface
