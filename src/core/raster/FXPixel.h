// The pixel format the effects work on: 0x00RRGGBB in 32 bits, the top byte
// carrying no colour and written 0 by every effect, and the vector and lane
// widths of the SSE2 paths.
#pragma once

#include <cstdint>

#include "RasterInts.h"
#include "Sse2.h"

namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it alone

constexpr u32 ColourMask = 0x00FFFFFFu;  // top byte carries no colour
constexpr i64 MaxChannel = 255;

// Pixels in one 128-bit vector, and the widest group of adjacent columns
// the vertical pass filters together (four vectors).
constexpr int VectorPixels = 4;
constexpr int MaxGroups = 4;
constexpr int MaxLanes = VectorPixels * MaxGroups;

#if LUMENFACE_SSE2
// A pixel's four channels in the low four 16-bit lanes.
inline __m128i Widen(u32 p) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), _mm_setzero_si128());
}
#endif

}  // namespace
}  // namespace lumenface::raster::fx
