// Box blur and channel scaling on 32-bit frame-buffer pixels.
//
// The rule the blur must match: per channel, the sum over the window
// [i - r, i + r] cut off at the span's ends, divided by the fixed D = 2r + 1
// with truncation, every output from the span's values before the filter.
// tests/core/raster/FXTest.cpp holds every path to it, window by window,
// against the plain reference in tests/core/support/RasterReference.h, and
// the native-scalar build runs the same tests without the SSE2 paths, and
// where the processor has AVX2 they run both the 128-bit kernels and the
// 256-bit ones of FXAvx2.cpp (the strips, the rows' running sums and the
// fade's multiply, eight pixels a vector), which the blurs and fades take
// there (TSimdPath).
//
// The passes get there in these ways, all giving the same pixels:
//  - 16-bit lanes (SSE2), when every window sum fits 16 bits (D <= 257) and
//    a 16-bit reciprocal is exact for every sum up to 255 * D (BoxDivision.h):
//    rows, and columns on surfaces narrower than four, take window sums as
//    differences of running sums (BoxRunningSums.h); the vertical pass runs
//    strips of four or more adjacent columns row by row (BoxStrips.h) and
//    the columns left over in groups of sixteen lanes (BoxColumnLanes.h);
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

#include "BoxColumnLanes.h"
#include "BoxDivision.h"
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

// The scratch of BlurSpans: the line buffer of the scalar spans and the ring
// of the vertical strips; the running sums, shared by every span of a pass;
// the narrow column spans and their grouping order.
struct TBlurBuffers::TScratch {
    std::vector<u32> LineBuffer;
    std::vector<u64> Pre;
#if LUMENFACE_SSE2
    std::vector<TColumnSpan> Narrow;
    std::vector<std::size_t> Next;
#endif
};

TBlurBuffers::TBlurBuffers() = default;
TBlurBuffers::~TBlurBuffers() = default;

namespace {

using TBlurScratch = TBlurBuffers::TScratch;

#if LUMENFACE_SSE2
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
#endif

#if LUMENFACE_SSE2
// One row's lit stretches, and strips of columns, in 256-bit vectors when
// Avx2, else in 128-bit ones.
void FilterLitRowOn(bool Avx2, u32* First, i64 N, i64 r, u64* Pre, const TDivisorU16& Div) {
#if defined(LUMENFACE_AVX2_PATH)
    if (Avx2) return avx2::FilterLitRow(First, N, r, Pre);
#endif
    FilterLitSpanRunning(First, 1, N, r, Pre, Div);
}

void FilterStripsOn(bool Avx2, u32* Top, std::ptrdiff_t Stride, i64 Width, i64 N, i64 r, u32* Ring,
                    const TDivisorU16& Div) {
#if defined(LUMENFACE_AVX2_PATH)
    if (Avx2) return avx2::FilterStrips(Top, Stride, Width, N, r, Ring);
#endif
    FilterStrips(Top, Stride, Width, N, r, Ring, Div);
}
#endif

// Every row span of the rectangles, in list order.
void RowPass(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count, i64 r,
             TBlurScratch& Scratch, [[maybe_unused]] bool Avx2) {
#if LUMENFACE_SSE2
    const TDivisorU16 Div(2 * r + 1);
    if (Div.Valid)
        Scratch.Pre.assign(std::size_t(LongestSpan(Surface, Rects, Count, true) + 2 * r + 4), 0);
#endif
    for (std::int32_t k = 0; k < Count; ++k) {
        const TRect R = ClipToSurface(Rects[k], Surface);
        if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
        const i64 N = i64(R.Right) - R.Left;
        u32* First = Surface.Bits + std::ptrdiff_t(R.Top) * Surface.Stride + R.Left;
#if LUMENFACE_SSE2
        if (Div.Valid) {
            for (std::int32_t y = R.Top; y < R.Bottom; ++y, First += Surface.Stride)
                FilterLitRowOn(Avx2, First, N, r, Scratch.Pre.data(), Div);
            continue;
        }
#endif
        Scratch.LineBuffer.resize(std::size_t(N));
        for (std::int32_t y = R.Top; y < R.Bottom; ++y, First += Surface.Stride)
            FilterRowScalar(First, Scratch.LineBuffer.data(), N, r);
    }
}

// Every column span of the (exchanged) rectangles: in the 16-bit lanes,
// strips of four columns first and the columns left over together after.
void ColumnPass(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count, i64 r,
                TBlurScratch& Scratch, [[maybe_unused]] bool Avx2) {
#if LUMENFACE_SSE2
    const TDivisorU16 Div(2 * r + 1);
    // Column spans left over from the strips of four, filtered together
    // after the strips; the ring serves both.
    std::vector<TColumnSpan>& Narrow = Scratch.Narrow;
    Narrow.clear();
    if (Div.Valid) {
        const i64 Longest = LongestSpan(Surface, Rects, Count, false);
        Scratch.Pre.assign(std::size_t(Longest + 2 * r + 4), 0);
        // A group of narrow spans walks their union: up to the height.
        if (Longest > 0)
            Scratch.LineBuffer.resize(std::size_t(std::min<i64>(r + 1, Surface.Height) *
                                                  (Avx2 ? avx2::StripRingLanes : MaxLanes)));
        Narrow.reserve(std::size_t(Count) * 2);
    }
#endif
    for (std::int32_t k = 0; k < Count; ++k) {
        const TRect R = ClipToSurface(Exchanged(Rects[k]), Surface);
        if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
        const i64 N = i64(R.Bottom) - R.Top;
        const i64 W = i64(R.Right) - R.Left;
        u32* Top = Surface.Bits + std::ptrdiff_t(R.Top) * Surface.Stride + R.Left;
#if LUMENFACE_SSE2
        if (Div.Valid) {
            // Groups of four columns go row by row in strips; the columns
            // left over (all of a narrow rectangle) one by one.
            const i64 Strips = W & ~i64(VectorPixels - 1);
            if (Strips > 0)
                FilterStripsOn(Avx2, Top, Surface.Stride, Strips, N, r, Scratch.LineBuffer.data(), Div);
            for (i64 x = Strips; x < W; ++x)
                Narrow.push_back({std::int32_t(R.Left + x), R.Top, R.Bottom});
            continue;
        }
#endif
        Scratch.LineBuffer.resize(std::size_t(N));
        FilterColumnsScalar(Top, Surface.Stride, W, N, r, Scratch.LineBuffer.data());
    }
#if LUMENFACE_SSE2
    if (!Narrow.empty())
        FilterColumnSpans(Surface, Narrow, Scratch.Next, r, Scratch.LineBuffer.data(), Scratch.Pre.data(),
                          Div);
#endif
}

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
    if (RowRadius > 0 && RowCount > 0 && RowRects != nullptr)
        RowPass(Surface, RowRects, RowCount, RowRadius, Scratch, Wide(Buffers.Path));
    if (ColRadius > 0 && ColCount > 0 && ColRects != nullptr)
        ColumnPass(Surface, ColRects, ColCount, ColRadius, Scratch, Wide(Buffers.Path));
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
