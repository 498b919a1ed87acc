// Where two regions differ: the pixels in exactly one of them, as
// rectangles. Tells a frame where its blur's area changed from the last.
#pragma once

#include <vector>

#include "Region.h"
#include "Types.h"

namespace lumenface {

// Into out (cleared first): the banded rectangles of exactly the pixels in
// one of a and b but not both.
void DifferenceRects(const TRegion& a, const TRegion& b, std::vector<TRect>& out);

}  // namespace lumenface
