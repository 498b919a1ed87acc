// Whether the raster routines may use SSE2 (every x86-64 target has it);
// each routine keeps a plain path for other targets.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define LUMENFACE_SSE2 1
#include <emmintrin.h>
#else
#define LUMENFACE_SSE2 0
#endif
