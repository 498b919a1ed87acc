// The 256-bit kernels of FX.cpp, built for AVX2 in FXAvx2.cpp and called only
// when CanRun(TSimdPath::Avx2). Each gives the pixels of the 128-bit kernel
// it stands for; FX.cpp falls back to those for what is left over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumenface::raster::avx2 {

// ScaleRun's 16-bit multiply, (c * Mul) >> 16 per channel, top byte 0, over
// the first pixels of Count in groups of eight; returns how many it did.
std::uint64_t ScaleRunMul16(std::uint32_t* Pixels, std::uint64_t Count, std::uint16_t Mul);

// Pixels of one row of the ring FilterStrips keeps: its widest strip.
constexpr std::int64_t StripRingLanes = 32;

// BoxStrips.h's FilterStrips: columns [0, Width) from Top, Width a multiple
// of four, N rows Stride apart, radius R; Ring holds (R + 1) *
// StripRingLanes pixels.
void FilterStrips(std::uint32_t* Top, std::ptrdiff_t Stride, std::int64_t Width, std::int64_t N,
                  std::int64_t R, std::uint32_t* Ring);

// BoxRunningSums.h's FilterLitSpanRunning for a span of adjacent pixels:
// N pixels from First, radius R, Pre as there.
void FilterLitRow(std::uint32_t* First, std::int64_t N, std::int64_t R, std::uint64_t* Pre);

}  // namespace lumenface::raster::avx2
