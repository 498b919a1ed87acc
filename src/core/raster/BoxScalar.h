// The box filter in plain integers: 64-bit window sums, one span at a time.
// Every build takes it for radii past the 16-bit lanes' limit, and the
// native-scalar build for every radius.
//
// The rule: per channel, the sum over the window [i - r, i + r] cut off at
// the span's ends, divided by D = 2r + 1, truncated; every output from the
// span's values before the filter. tests/core/raster/FXTest.cpp holds it to
// the window by window reference in support/RasterReference.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "BoxDivision.h"
#include "LitStretches.h"

namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it alone

// Src holds the span's original values (N of them, one apart), Dst receives
// the outputs, DstStep apart.
template <typename TDiv>
void FilterSpanScalar(const u32* Src, u32* Dst, std::ptrdiff_t DstStep, i64 N, i64 r,
                      const TDiv& Div) {
    i64 sb = 0, sg = 0, sr = 0;
    const i64 Pre = std::min(r, N);
    for (i64 k = 0; k < Pre; ++k) {
        const u32 p = Src[k];
        sb += p & 0xFF;
        sg += (p >> 8) & 0xFF;
        sr += (p >> 16) & 0xFF;
    }
    for (i64 i = 0; i < N; ++i) {
        if (i + r < N) {
            const u32 p = Src[i + r];
            sb += p & 0xFF;
            sg += (p >> 8) & 0xFF;
            sr += (p >> 16) & 0xFF;
        }
        if (i - r - 1 >= 0) {
            const u32 p = Src[i - r - 1];
            sb -= p & 0xFF;
            sg -= (p >> 8) & 0xFF;
            sr -= (p >> 16) & 0xFF;
        }
        Dst[std::ptrdiff_t(i) * DstStep] = (u32(Div(sr)) << 16) | (u32(Div(sg)) << 8) | u32(Div(sb));
    }
}

void FilterSpanAnyScalar(const u32* Src, u32* Dst, std::ptrdiff_t DstStep, i64 N, i64 r) {
    const i64 D = 2 * r + 1;
    if (TDivMagic32::Fits(D))
        FilterSpanScalar(Src, Dst, DstStep, N, r, TDivMagic32(D));
    else
        FilterSpanScalar(Src, Dst, DstStep, N, r, TDivPlain(D));
}

// Horizontal span, its lit stretches only: Buffer (N pixels) receives a
// copy of the originals of each.
void FilterRowScalar(u32* First, u32* Buffer, i64 N, i64 r) {
    ForEachLitStretch(TPixelScan(First), N, r, [&](i64 a, i64 b) {
        u32* p = First + a;
        std::memcpy(Buffer, p, std::size_t(b - a) * sizeof(u32));
        FilterSpanAnyScalar(Buffer, p, 1, b - a, r);
    });
}

// Vertical pass over Width adjacent columns starting at Top (N rows each),
// column by column, their lit stretches only. Buffer holds N pixels.
void FilterColumnsScalar(u32* Top, std::ptrdiff_t Stride, i64 Width, i64 N, i64 r, u32* Buffer) {
    for (i64 x = 0; x < Width; ++x) {
        u32* Column = Top + x;
        ForEachLitStretch(TStridedScan(Column, Stride), N, r, [&](i64 a, i64 b) {
            u32* p = Column + std::ptrdiff_t(a) * Stride;
            for (i64 i = 0; i < b - a; ++i) Buffer[i] = p[std::ptrdiff_t(i) * Stride];
            FilterSpanAnyScalar(Buffer, p, Stride, b - a, r);
        });
    }
}

}  // namespace
}  // namespace lumenface::raster::fx
