// Integer helpers shared by the layers: floor division and saturating
// narrowing to 32 bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lumenface {

// floor(a / b) for b > 0 (the language's division truncates toward zero).
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// v held to the 32-bit signed range.
constexpr std::int32_t Saturate32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace lumenface
