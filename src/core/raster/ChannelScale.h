// The channel scaling behind the afterglow: every channel c of a pixel
// becomes floor(c * Num / Den), saturated at 255, the top byte 0, by a
// table of the 256 results, or a 16-bit multiply where it gives the same.
//
// The rule: that quotient per channel; tests/core/raster/FXTest.cpp
// (ScaleRects, ScalePixels) holds it to support/RasterReference.h on random
// ratios and runs.
#pragma once

#include <cstdint>

#include "FXAvx2.h"
#include "FXPixel.h"

namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it alone

// floor(c * Num / Den) for every channel value c, saturated at 255 (only
// reached when Num > Den, outside the documented range).
struct TScaleTable {
    std::uint8_t Value[256];
    bool Identity;     // Num == Den: only the top byte changes
    bool HasMul16;     // (c * Mul16) >> 16 gives the same for every c
    std::uint16_t Mul16;
    TScaleTable(u32 Num, u32 Den) : Value{}, Identity(Num == Den), HasMul16(false), Mul16(0) {
        for (u32 c = 0; c < 256; ++c) {
            const u64 v = u64(c) * Num / Den;
            Value[c] = std::uint8_t(v > 255 ? 255 : v);
        }
        if (Identity || Num > Den) return;
        const u64 m0 = (u64(Num) << 16) / Den;
        for (u64 m = m0; m <= m0 + 1 && m <= 0xFFFF; ++m) {
            bool ok = true;
            for (u32 c = 0; c < 256 && ok; ++c) ok = ((c * m) >> 16) == Value[c];
            if (ok) {
                HasMul16 = true;
                Mul16 = std::uint16_t(m);
                return;
            }
        }
    }
};

// Avx2: the 256-bit multiply of FXAvx2.h first, where it is built.
void ScaleRun(u32* p, u64 Count, const TScaleTable& T, [[maybe_unused]] bool Avx2) {
    u64 i = 0;
    if (T.Identity) {
        for (; i < Count; ++i) p[i] &= ColourMask;
        return;
    }
#if defined(LUMENFACE_AVX2_PATH)
    if (T.HasMul16 && Avx2) i = avx2::ScaleRunMul16(p, Count, T.Mul16);
#endif
#if LUMENFACE_SSE2
    if (T.HasMul16) {
        const __m128i Mul = _mm_set1_epi16(short(T.Mul16));
        const __m128i Zero = _mm_setzero_si128();
        const __m128i Mask = _mm_set1_epi32(int(ColourMask));
        for (; i + 4 <= Count; i += 4) {
            __m128i* q = reinterpret_cast<__m128i*>(p + i);
            const __m128i v = _mm_loadu_si128(q);
            const __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(v, Zero), Mul);
            const __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(v, Zero), Mul);
            _mm_storeu_si128(q, _mm_and_si128(_mm_packus_epi16(lo, hi), Mask));
        }
    }
#endif
    for (; i < Count; ++i) {
        const u32 v = p[i];
        p[i] = (u32(T.Value[(v >> 16) & 0xFF]) << 16) | (u32(T.Value[(v >> 8) & 0xFF]) << 8) |
               u32(T.Value[v & 0xFF]);
    }
}

}  // namespace
}  // namespace lumenface::raster::fx
