// Whether the raster routines may use SSE2 (every x86-64 target has it);
// each routine keeps a plain path for other targets, which a build with
// LUMENFACE_NO_SIMD defined (the native-scalar preset) takes everywhere, so
// the plain paths are tested whole. With SSE2, the pixel tests the routines
// share.
#pragma once

#include <cstdint>

#if defined(LUMENFACE_NO_SIMD)
#define LUMENFACE_SSE2 0
#elif defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define LUMENFACE_SSE2 1
#include <emmintrin.h>
#else
#define LUMENFACE_SSE2 0
#endif

#if LUMENFACE_SSE2
namespace lumenface {
// Internal to each file that includes them: a file built for a wider
// instruction set (FXAvx2.cpp) must not lend its copies to the others.
namespace {

inline __m128i LoadPixels(const std::uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Whether the four, or sixteen, pixels from p are all 0, top bytes included.
inline bool Black4(const std::uint32_t* p) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(LoadPixels(p), _mm_setzero_si128())) == 0xFFFF;
}
inline bool Black16(const std::uint32_t* p) {
    const __m128i any = _mm_or_si128(_mm_or_si128(LoadPixels(p), LoadPixels(p + 4)),
                                     _mm_or_si128(LoadPixels(p + 8), LoadPixels(p + 12)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace
}  // namespace lumenface
#endif
