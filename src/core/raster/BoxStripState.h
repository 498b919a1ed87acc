// Where one strip of the vertical box filter stands between two bands of
// rows: the strips of a blur advance band by band, each as far as the rows
// the horizontal pass has finished allow (BoxBands.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumenface::raster {

struct TStripState;

// Advances a strip to the outputs the first Avail rows of its span allow
// (every row of the span when Avail >= its row count); Ring is the strip's
// own ring, R the radius, Mul and Shift the 16-bit reciprocal of 2R + 1.
using TStripAdvance = void (*)(TStripState& S, std::uint32_t* Ring, std::int64_t Avail,
                               std::int64_t R, std::uint16_t Mul, int Shift);

// Widest strip (pixels) and its 16-bit window sums: four lanes a pixel.
constexpr int MaxStripPixels = 32;

struct TStripState {
    std::uint32_t* Top = nullptr;  // the strip's first pixel in its first row
    std::ptrdiff_t Stride = 0;     // pixels from row to row
    std::int64_t Rows = 0;         // rows of the span
    std::int32_t FirstRow = 0;     // the span's first row in the frame
    int Pixels = 0;                // columns of the strip: 4 to MaxStripPixels
    TStripAdvance Advance = nullptr;
    std::int64_t Next = 0;         // the next output row, 0-based in the span
    std::int64_t Slot = 0;         // Next mod (R + 1): its row of the ring
    std::int64_t LastLit = 0;      // the last row added with a pixel not 0
    std::int64_t Written = 0;      // the first row in the ring since the start or the last skip
    std::size_t Ring = 0;          // where its ring starts in the ring store
    bool Started = false;          // the first R rows are in the sums
    std::uint16_t Sums[MaxStripPixels * 4];  // window sums, mod 2^16 (loaded unaligned)
};

}  // namespace lumenface::raster
