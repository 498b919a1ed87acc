#include "FramePainter.h"

namespace lumenface {

TFramePainter::TFramePainter(const TClockSettings& settings, std::int32_t width, std::int32_t height,
                             TCairoCanvasFactory& canvases, TLocale& locale, TClock& clockPort,
                             const TPixelSurface& lent) {
    canvases.LendMemory(lent);
    const TRenderServices services{canvases, locale, clockPort};
    Renderer = CreateClockRenderer(settings, TRect{0, 0, width, height}, services);
    canvases.LendMemory(TPixelSurface{});  // later canvases have their own pixels again
}

bool TFramePainter::Paint() {
    // A target that is the canvas's own pixels only has the drawing finished.
    TPixelSurface own = Renderer->Surface();
    Renderer->Paint(&own);
    Area.Clear();
    return Renderer->ChangedArea(Area);
}

}  // namespace lumenface
