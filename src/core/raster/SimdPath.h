// The instruction sets the raster effects run on. Every path gives the same
// pixels; the effects take the widest one the processor and the build have,
// and a caller (the tests) may name another that CanRun allows.
#pragma once

#include <cstdint>

namespace lumenface {

enum class TSimdPath : std::uint8_t {
    Plain,  // integers only: the build without SIMD (native-scalar)
    Sse2,   // 128-bit vectors, on every x86-64 processor
    Avx2,   // 256-bit vectors where the processor has them
};

// Whether this build on this processor can run Path.
bool CanRun(TSimdPath Path);

// The widest path CanRun allows: what the effects use unless told otherwise.
TSimdPath BestSimdPath();

}  // namespace lumenface
