// Makes the clock renderer for the user's settings.
#pragma once

#include <memory>

#include "Renderer.h"
#include "Settings.h"

namespace lumenface {

// The face for FaceKind (FaceKindOf: any value but those of the seven-segment
// and text faces gives the analog face) over the clock rectangle, with its face
// fields and the settings applied. Glow and Afterglow are held to 0..100.
std::unique_ptr<TClockBitmapRenderer> CreateClockRenderer(const TClockSettings& settings,
                                                          const TRect& clockRect,
                                                          const TRenderServices& services);

}  // namespace lumenface
