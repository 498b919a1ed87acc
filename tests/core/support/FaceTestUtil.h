// Small helpers shared by the face tests.
#pragma once

#include <cstdint>
#include <vector>

#include "OleDate.h"
#include "Region.h"
#include "Types.h"

namespace lumenface {

inline std::vector<TRect> RectList(const TRegion& r) {
    const auto rects = r.Rects();
    return {rects.begin(), rects.end()};
}

// The given time of day on 2026-03-14.
inline DATE At(int hour, int minute, int second, int ms) {
    return SystemTimeToDate({2026, 3, 0, 14, static_cast<std::uint16_t>(hour),
                             static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second),
                             static_cast<std::uint16_t>(ms)});
}

}  // namespace lumenface
