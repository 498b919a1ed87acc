// Makes the clock renderer for the user's settings.
#pragma once

#include <memory>

#include "Renderer.h"
#include "Settings.h"

namespace lumenface {

// The face for FaceKind (0 analog, 1 seven-segment, 2 text; any other value
// falls back to the analog face) over the clock rectangle, with its face
// fields and the settings applied. Glow and Afterglow are held to 0..100.
std::unique_ptr<TClockBitmapRenderer> CreateClockRenderer(const TClockSettings& settings,
                                                          const TRect& clockRect,
                                                          const TRenderServices& services);

}  // namespace lumenface
