// The fill's blend of a pixel with its cell count, by exact reciprocal
// multiplies (factors up to MaxFastFactor), by plain 64-bit division (any
// factor) and, where SSE2 is there and exact, two pixels at a time.
//
// The rule: each channel becomes a + (b - a) * c / M, truncated toward zero,
// for the old channel a, the colour's channel b, c cells of M = Factor^2;
// the top byte is written 0. tests/core/raster/fillTest.cpp holds every
// path to it against tests/core/support/RasterReference.h (the vector one is
// left out by the native-scalar build, which runs the same tests).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "RasterInts.h"
#include "Sse2.h"
#include "Types.h"

// The fill's own pieces: fill.cpp alone includes them, and its own
// translation unit alone uses them (internal linkage, for the inliner).
namespace lumenface::raster::fill::detail {
namespace {

// Factor up to this keeps the blend's product (255 * Factor^2 per channel)
// and the reciprocal multiplies exact in 32 bits; larger factors take the
// 64-bit path.
constexpr i64 MaxFastFactor = 64;
constexpr u64 Two32 = u64(1) << 32;

// Division by the factor and by the blending maximum through exact
// reciprocal multiplies. Preconditions (checked by the caller): every
// dividend of Div is at most Bound with Bound * F < 2^32, and F <= 64 so
// that 255 * M * M < 2^32 for M = F * F. Under these bounds
// floor(u * ceil(2^32 / d) / 2^32) = floor(u / d): the excess is below
// u / 2^32 < 1 / d.
struct TFastMath {
    u32 F;
    u64 FMul;
    u32 M;
    u64 MMul;
    explicit TFastMath(i64 Factor)
        : F(u32(Factor)),
          FMul((Two32 + u64(Factor) - 1) / u64(Factor)),
          M(u32(Factor * Factor)),
          MMul((Two32 + u64(Factor * Factor) - 1) / u64(Factor * Factor)) {}
    i64 Div(i64 u) const { return i64((u64(u) * FMul) >> 32); }
    // trunc(t / M) for 0 <= t <= 255 * M.
    u32 DivM(u32 t) const { return u32((u64(t) * MMul) >> 32); }
};

// Plain 64-bit divisions for any factor. Cell counts reach Factor^2 (below
// 2^62); the blend's quotient (b - a) * c / M is taken in two steps so no
// product overflows: with c = c1 * F + c0, |b - a| * c / F^2 =
// (|b - a| * c1 + |b - a| * c0 / F) / F, each division truncated.
struct TWideMath {
    i64 F;
    i64 M;
    explicit TWideMath(i64 Factor) : F(Factor), M(Factor * Factor) {}
    i64 Div(i64 u) const { return u / F; }
    i64 DivM(i64 t, i64 c) const {  // t = |b - a| <= 255, 0 <= c <= M
        const i64 c1 = c / F;
        const i64 c0 = c % F;
        return (t * c1 + t * c0 / F) / F;
    }
};

// One channel of the blend: a + (b - a) * c / M, truncated toward zero.
// The fast form divides |t| and puts the sign back, without branches.
template <typename TMath, typename TCount>
inline u32 BlendChannel(const TMath& Math, u32 a, u32 b, TCount c) {
    if constexpr (sizeof(TCount) == 4) {
        const std::int32_t t = (std::int32_t(b) - std::int32_t(a)) * std::int32_t(c);
        const std::int32_t s = t >> 31;
        const std::int32_t q = std::int32_t(Math.DivM(u32((t ^ s) - s)));
        return u32(std::int32_t(a) + ((q ^ s) - s));
    } else {
        if (b >= a) return a + u32(Math.DivM(i64(b - a), c));
        return a - u32(Math.DivM(i64(a - b), c));
    }
}

template <typename TMath, typename TCount>
inline u32 BlendPixel(const TMath& Math, u32 v, u32 Pixel, TCount c) {
    const u32 r = BlendChannel(Math, (v >> 16) & 0xFF, Pixel >> 16, c);
    const u32 g = BlendChannel(Math, (v >> 8) & 0xFF, (Pixel >> 8) & 0xFF, c);
    const u32 b = BlendChannel(Math, v & 0xFF, Pixel & 0xFF, c);
    return (r << 16) | (g << 8) | b;
}

#if LUMENFACE_SSE2
// floor(u / M) for u <= 255 * M as the high half of u * Mult, shifted
// right by Shift - 16: exact when 255 * M * (Mult * M - 2^Shift) <
// 2^Shift. For M = Factor^2 the first such Shift from 16 on with Mult in 16
// bits, if any (none for M above 256).
struct TVectorDivision {
    bool Exact = false;
    std::uint16_t Mult = 0;
    int Shift = 0;
};

constexpr TVectorDivision FindDivision(u64 M) {
    for (int s = 16; s < 32 && M <= 256; ++s) {
        const u64 m = ((u64(1) << s) + M - 1) / M;
        if (m > 0xFFFF) break;
        if (255 * M * (m * M - (u64(1) << s)) < (u64(1) << s)) return {true, std::uint16_t(m), s};
    }
    return {};
}

// By factor, 0 to 16 (larger factors have M above 256).
constexpr auto VectorDivisions = [] {
    std::array<TVectorDivision, 17> t{};
    for (std::size_t f = 1; f < t.size(); ++f) t[f] = FindDivision(u64(f * f));
    return t;
}();
#endif

// Writes coverage into pixels: one pixel, a run of one coverage, or a span
// whose coverage is the running sum of difference entries.
template <typename TMath, typename TCount>
class TBlender {
public:
    TBlender(COLORREF Color, i64 Factor)
        : Math(Factor), F(Factor), Pixel(PixelFromColor(Color)) {
#if LUMENFACE_SSE2
        if constexpr (sizeof(TCount) == 4) FindVectorDivision();
#endif
    }

    const TMath Math;
    const i64 F;
    const u32 Pixel;

    // The count of a wholly covered pixel.
    TCount Full() const { return TCount(F * F); }

    // A pixel blended with c cells; a full one takes the colour, an empty
    // one keeps its colour and loses its top byte, as the blend leaves it.
    void Put(std::uint32_t& q, i64 c) const {
        if (c == F * F)
            q = Pixel;
        else if (c == 0)
            q &= 0x00FFFFFFu;
        else
            q = BlendOne(q, TCount(c));
    }

    // n pixels (none when n <= 0) with one coverage c.
    void Run(std::uint32_t* p, i64 n, TCount c) const {
        if (n <= 0) return;
        const std::size_t Count = std::size_t(n);
        std::size_t i = 0;
        if (c == Full()) {
#if LUMENFACE_SSE2
            const __m128i v = _mm_set1_epi32(int(Pixel));
            for (; i + 4 <= Count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
#endif
            for (; i < Count; ++i) p[i] = Pixel;
        } else if (c == 0) {
#if LUMENFACE_SSE2
            const __m128i m = _mm_set1_epi32(0x00FFFFFF);
            for (; i + 4 <= Count; i += 4) {
                __m128i* q = reinterpret_cast<__m128i*>(p + i);
                _mm_storeu_si128(q, _mm_and_si128(_mm_loadu_si128(q), m));
            }
#endif
            for (; i < Count; ++i) p[i] &= 0x00FFFFFFu;
        } else {
#if LUMENFACE_SSE2
            if constexpr (sizeof(TCount) == 4) {
                if (Simd) i = RunLanes(p, Count, c);
            }
#endif
            for (; i < Count; ++i) p[i] = BlendPixel(Math, p[i], Pixel, c);
        }
    }

    // n pixels blended with their coverage, the running sum c of the
    // difference entries d (c is left at the sum after the last). The sums
    // stay in registers: storing them and reading them back as vectors
    // would defeat store forwarding.
    void Span(std::uint32_t* p, const TCount* d, std::size_t n, TCount& c) const {
        std::size_t i = 0;
#if LUMENFACE_SSE2
        if constexpr (sizeof(TCount) == 4) {
            if (Simd) i = SpanLanes(p, d, n, c);
        }
#endif
        for (; i < n; ++i) {
            c += d[i];
            p[i] = BlendPixel(Math, p[i], Pixel, c);
        }
    }

private:
    // One pixel by the vector blend when it is exact, else the scalar one.
    u32 BlendOne(u32 q, TCount c) const {
#if LUMENFACE_SSE2
        if constexpr (sizeof(TCount) == 4) {
            if (Simd) {
                const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(q)), _mm_setzero_si128());
                const __m128i r = BlendLanes(a, CountLanes(c, c));
                return u32(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
            }
        }
#endif
        return BlendPixel(Math, q, Pixel, c);
    }

#if LUMENFACE_SSE2
    // The vector division for the blender's factor, from the table made at
    // compile time (a search with a division per step, once per fill, cost
    // more than a small fill's rows).
    void FindVectorDivision() {
        if (F < std::int64_t(VectorDivisions.size()) && VectorDivisions[std::size_t(F)].Exact) {
            const TVectorDivision& v = VectorDivisions[std::size_t(F)];
            Simd = true;
            Mult = _mm_set1_epi16(std::int16_t(v.Mult));
            Shift = _mm_cvtsi32_si128(v.Shift - 16);
        }
        ColorLanes = _mm_unpacklo_epi8(_mm_set1_epi32(int(Pixel)), _mm_setzero_si128());
    }

    // Run's vector part for a partial coverage c: four pixels at a time;
    // returns how many pixels it did (those of whole fours).
    std::size_t RunLanes(std::uint32_t* p, std::size_t n, TCount c) const {
        const __m128i Zero = _mm_setzero_si128(), Counts = CountLanes(c, c);
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            __m128i* q = reinterpret_cast<__m128i*>(p + i);
            const __m128i v = _mm_loadu_si128(q);
            const __m128i lo = BlendLanes(_mm_unpacklo_epi8(v, Zero), Counts);
            const __m128i hi = BlendLanes(_mm_unpackhi_epi8(v, Zero), Counts);
            _mm_storeu_si128(q, _mm_packus_epi16(lo, hi));
        }
        return i;
    }

    // Span's vector part: four, then two, then one pixel at a time; returns
    // how many pixels it did (all of them).
    std::size_t SpanLanes(std::uint32_t* p, const TCount* d, std::size_t n, TCount& c) const {
        std::size_t i = 0;
        const TCount FF = Full();
        const __m128i Zero = _mm_setzero_si128();
        const __m128i Colour = _mm_set1_epi32(int(Pixel)), Low = _mm_set1_epi32(0x00FFFFFF);
        for (; i + 4 <= n; i += 4) {
            if (c == FF || c == 0) {
                // Four pixels of a full or empty stretch: stored or only
                // their top bytes cleared, as the blend does.
                const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(dv, Zero)) == 0xFFFF) {
                    __m128i* q = reinterpret_cast<__m128i*>(p + i);
                    _mm_storeu_si128(q, c == 0 ? _mm_and_si128(_mm_loadu_si128(q), Low) : Colour);
                    continue;
                }
            }
            const TCount c0 = c + d[i], c1 = c0 + d[i + 1];
            const TCount c2 = c1 + d[i + 2], c3 = c2 + d[i + 3];
            c = c3;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i lo = BlendLanes(_mm_unpacklo_epi8(v, Zero), CountLanes(c0, c1));
            const __m128i hi = BlendLanes(_mm_unpackhi_epi8(v, Zero), CountLanes(c2, c3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
        }
        if (i + 2 <= n) {
            const TCount c0 = c + d[i], c1 = c0 + d[i + 1];
            c = c1;
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i));
            const __m128i lo = BlendLanes(_mm_unpacklo_epi8(v, Zero), CountLanes(c0, c1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, lo));
            i += 2;
        }
        if (i < n) {
            c += d[i];
            const __m128i v = _mm_cvtsi32_si128(int(p[i]));
            const __m128i lo = BlendLanes(_mm_unpacklo_epi8(v, Zero), CountLanes(c, c));
            p[i] = u32(_mm_cvtsi128_si32(_mm_packus_epi16(lo, lo)));
            ++i;
        }
        return i;
    }

    // Two pixels' channels in 16-bit lanes blended with their counts c in
    // the same lanes (see CountLanes; the vector blend: exact while Simd):
    // |b - a| * c in 16 bits, its quotient by M, the sign of b - a put back,
    // added to a; the top lane is dropped so the top byte is written 0.
    __m128i BlendLanes(__m128i a, __m128i c) const {
        const __m128i Keep = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        const __m128i diff = _mm_sub_epi16(ColorLanes, a);
        const __m128i neg = _mm_srai_epi16(diff, 15);
        const __m128i mag = _mm_sub_epi16(_mm_xor_si128(diff, neg), neg);
        __m128i q = _mm_mulhi_epu16(_mm_mullo_epi16(mag, c), Mult);
        q = _mm_srl_epi16(q, Shift);
        q = _mm_sub_epi16(_mm_xor_si128(q, neg), neg);
        return _mm_and_si128(_mm_add_epi16(a, q), Keep);
    }

    // The counts of two pixels, each in four 16-bit lanes.
    static __m128i CountLanes(TCount c0, TCount c1) {
        const __m128i v = _mm_cvtsi32_si128(int(u32(c0) | (u32(c1) << 16)));
        const __m128i w = _mm_unpacklo_epi16(v, v);
        return _mm_unpacklo_epi32(w, w);
    }

    bool Simd = false;
    __m128i Mult{}, Shift{}, ColorLanes{};
#endif
};

}  // namespace
}  // namespace lumenface::raster::fill::detail
