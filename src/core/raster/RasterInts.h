// The integer names the raster routines and their pieces share.
#pragma once

#include <cstdint>

namespace lumenface::raster {

using i64 = std::int64_t;
using u64 = std::uint64_t;
using u32 = std::uint32_t;

}  // namespace lumenface::raster
