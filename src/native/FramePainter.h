// The clock's frames as every Linux host paints them: a renderer for the
// settings over the clock rectangle's size, drawing in the pixels it was
// lent (a host's shown image) or in its own, and after each frame the boxes
// where it may differ from the frame before, when the renderer knows them
// (Renderer.h's ChangedArea). What a host does with them (puts, damage) is
// its own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "CairoCanvas.h"
#include "Clock.h"
#include "DrawnArea.h"
#include "FaceFactory.h"
#include "Locale.h"
#include "Renderer.h"
#include "Settings.h"
#include "Types.h"

namespace lumenface {

class TFramePainter {
public:
    // A renderer of width x height drawing in `lent` when its Bits are set,
    // else in pixels of its own; raises EOSError when it cannot be made.
    TFramePainter(const TClockSettings& settings, std::int32_t width, std::int32_t height,
                  TCairoCanvasFactory& canvases, TLocale& locale, TClock& clockPort,
                  const TPixelSurface& lent = TPixelSurface{});
    TFramePainter(const TFramePainter&) = delete;
    TFramePainter& operator=(const TFramePainter&) = delete;

    // Paints a frame; true when the boxes where it may differ from the frame
    // before are known (Changed()). Raises what the renderer raises; the
    // pixels then hold no whole frame.
    bool Paint();
    // After a Paint that returned true: the boxes, valid until the next Paint.
    std::span<const TRect> Changed() const { return Area.Boxes(); }
    // The pixels the frames are drawn in, 0x00RRGGBB.
    TPixelSurface Pixels() const { return Renderer->Surface(); }

private:
    std::unique_ptr<TClockBitmapRenderer> Renderer;
    TDrawnArea Area;  // reused from frame to frame
};

}  // namespace lumenface
