// Scan conversion of a polygon to the banded rectangles of TRegion.
#pragma once

#include <cstdint>
#include <vector>

#include "Types.h"

namespace lumenface {

// The banded rectangles of the pixels whose centres lie strictly inside the
// polygon of the count points by the even-odd rule, limited to pixels in
// [-limit, limit) on both axes; empty for fewer than three points.
std::vector<TRect> ScanPolygon(const TPoint* points, std::int32_t count, std::int32_t limit);

}  // namespace lumenface
