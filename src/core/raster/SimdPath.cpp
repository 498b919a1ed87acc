// The processor is asked once whether it has AVX2 (and the system keeps its
// registers); the answer cannot change while the process runs.
#include "SimdPath.h"

#include "Sse2.h"

namespace lumenface {
namespace {

bool ProcessorHasAvx2() {
#if defined(LUMENFACE_AVX2_PATH)
    static const bool Has = [] {
        __builtin_cpu_init();  // may run before the constructors that would make it
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return Has;
#else
    return false;
#endif
}

}  // namespace

bool CanRun(TSimdPath Path) {
    switch (Path) {
        case TSimdPath::Plain: return !LUMENFACE_SSE2;
        case TSimdPath::Sse2: return LUMENFACE_SSE2;
        case TSimdPath::Avx2: return ProcessorHasAvx2();
    }
    return false;
}

TSimdPath BestSimdPath() {
    if (CanRun(TSimdPath::Avx2)) return TSimdPath::Avx2;
    return LUMENFACE_SSE2 ? TSimdPath::Sse2 : TSimdPath::Plain;
}

}  // namespace lumenface
