// The box filter's division of a window sum by D = 2r + 1, truncated: an
// exact 32-bit reciprocal (D <= MaxMagic32Divisor), a plain division (any
// D), and a 16-bit reciprocal for the SSE2 lanes (sums below 2^16).
//
// The rule: floor(s / D) for every window sum 0 <= s <= 255 * D.
// tests/core/raster/FXTest.cpp (DivisionByDIsExactForEverySum and the
// column and running-sum variants) meets every sum for every radius up to
// 300 and on both sides of each limit.
#pragma once

#include <cstdint>

#include "FXPixel.h"

namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it alone

// floor(s / D) as (s * Mul) >> 32, exact for 0 <= s <= 255 * D when
// 255 * D * D < 2^32: with Mul = ceil(2^32 / D) the excess s * e / (D * 2^32),
// e = Mul * D - 2^32 < D, stays below 1 / D.
// The largest divisor D = 2r + 1 (odd) with 255 * D * D < 2^32; it also
// keeps D * D from overflowing before that test.
constexpr i64 MaxMagic32Divisor = 4103;
static_assert(MaxChannel * MaxMagic32Divisor * MaxMagic32Divisor < (i64(1) << 32));
static_assert(MaxChannel * (MaxMagic32Divisor + 2) * (MaxMagic32Divisor + 2) >= (i64(1) << 32));

struct TDivMagic32 {
    u64 Mul;
    explicit TDivMagic32(i64 D) : Mul(((u64(1) << 32) + u64(D) - 1) / u64(D)) {}
    static bool Fits(i64 D) {
        return D >= 1 && D <= MaxMagic32Divisor && MaxChannel * D * D < (i64(1) << 32);
    }
    i64 operator()(i64 s) const { return i64((u64(s) * Mul) >> 32); }
};

struct TDivPlain {
    i64 D;
    explicit TDivPlain(i64 d) : D(d) {}
    i64 operator()(i64 s) const { return s / D; }
};

// floor(s / D) as ((s * Mul) >> 16) >> Shift for 16-bit s <= 255 * D, with a
// 16-bit Mul = ceil(2^(16 + Shift) / D). Exact when 255 * D * e < 2^(16 +
// Shift), e = Mul * D - 2^(16 + Shift) (same argument as above).
struct TDivisorU16 {
    bool Valid = false;
    std::uint16_t Mul = 0;
    int Shift = 0;
    explicit TDivisorU16(i64 D) {
        if (D < 2 || MaxChannel * D > 0xFFFF) return;
        for (int sh = 0; sh < 16; ++sh) {
            const u64 k = u64(1) << (16 + sh);
            const u64 m = (k + u64(D) - 1) / u64(D);
            if (m > 0xFFFF) break;
            const u64 e = m * u64(D) - k;
            if (u64(MaxChannel) * u64(D) * e < k) {
                Valid = true;
                Mul = std::uint16_t(m);
                Shift = sh;
                return;
            }
        }
    }
};

#if LUMENFACE_SSE2
// Eight 16-bit quotients at once by a TDivisorU16's Mul and Shift.
inline __m128i Quotient(__m128i s, __m128i Mul, __m128i Shift) {
    return _mm_srl_epi16(_mm_mulhi_epu16(s, Mul), Shift);
}
#endif

}  // namespace
}  // namespace lumenface::raster::fx
