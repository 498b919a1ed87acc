#include "FaceFactory.h"

#include <algorithm>

namespace lumenface {

std::unique_ptr<TClockBitmapRenderer> CreateClockRenderer(const TClockSettings& settings,
                                                          const TRect& clockRect,
                                                          const TRenderServices& services) {
    auto renderer = std::make_unique<TClockBitmapRenderer>(clockRect, services);
    // Larger values overflow Width * Glow and carry channels into their
    // neighbours; the dialog never stores them, a hand-edited value might.
    renderer->Glow = std::clamp(settings.Glow, 0, 100);
    renderer->Afterglow = std::clamp(settings.Afterglow, 0, 100);
    renderer->DisplayDate = settings.DisplayDate;
    renderer->DisplaySeconds = settings.DisplaySeconds;
    return renderer;
}

}  // namespace lumenface
