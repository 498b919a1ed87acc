// The 256-bit kernels of FX.cpp, built for AVX2 in FXAvx2.cpp and called only
// when CanRun(TSimdPath::Avx2). Each gives the pixels of the 128-bit kernel
// it stands for; FX.cpp falls back to those for what is left over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BoxStripState.h"

namespace lumenface::raster::avx2 {

// ScaleRun's 16-bit multiply, (c * Mul) >> 16 per channel, top byte 0, over
// the first pixels of Count in groups of eight; returns how many it did.
std::uint64_t ScaleRunMul16(std::uint32_t* Pixels, std::uint64_t Count, std::uint16_t Mul);

// BoxStrips.h's AdvanceStrip for a strip of Pixels columns: 8, 16 or 32.
TStripAdvance StripAdvance(int Pixels);

// BoxRowGroups.h's FilterLitRowGroup for a group of eight rows, Stride
// apart: N pixels of each from First, radius R; Columns holds
// GroupColumns(N, R, 8) columns of eight pixels.
void FilterLitRows(std::uint32_t* First, std::ptrdiff_t Stride, std::int64_t N, std::int64_t R,
                   std::uint32_t* Columns);

// BoxRunningSums.h's FilterLitSpanRunning for a span of adjacent pixels:
// N pixels from First, radius R, Pre as there.
void FilterLitRow(std::uint32_t* First, std::int64_t N, std::int64_t R, std::uint64_t* Pre);

}  // namespace lumenface::raster::avx2
