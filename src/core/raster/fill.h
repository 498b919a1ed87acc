// Antialiased polygon fill straight into frame-buffer memory.
#pragma once

#include <cstdint>

#include "Types.h"

namespace lumenface {

// Fills the closed polygon of Count points (in subpixel units: pixel
// coordinate * Factor) by the even-odd rule, blending FillColor over each
// pixel in proportion to the number of its Factor x Factor cells inside.
// Coverage outside the surface is dropped; nothing outside it is written.
void FillPolygon(const TPixelSurface& Surface, const TPoint* Points, std::int32_t Count,
                 COLORREF FillColor, std::int32_t Factor);

}  // namespace lumenface
