// Antialiased polygon fill straight into frame-buffer memory.
#pragma once

#include <cstdint>
#include <span>

#include "Types.h"

namespace lumenface {

// Fills the closed polygon of Count points (in subpixel units: pixel
// coordinate * Factor) by the even-odd rule, blending FillColor over each
// pixel in proportion to the number of its Factor x Factor cells inside.
// Coverage outside the surface is dropped; nothing outside it is written.
void FillPolygon(const TPixelSurface& Surface, const TPoint* Points, std::int32_t Count,
                 COLORREF FillColor, std::int32_t Factor);

// FillPolygon writing only the pixels inside Runs, rectangles that do not
// overlap (cut to the surface): each of those pixels comes out as
// FillPolygon over the whole surface leaves it, and no other is written.
// The edges are set up once; a run that starts on the row where the last
// one ended carries them on (a banded list of tile runs, top to bottom),
// any other is entered at its top row in closed form.
void FillPolygonWithin(const TPixelSurface& Surface, std::span<const TRect> Runs, const TPoint* Points,
                       std::int32_t Count, COLORREF FillColor, std::int32_t Factor);

}  // namespace lumenface
