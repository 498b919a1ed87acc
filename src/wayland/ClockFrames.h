// The clock's frames on a Wayland surface: the renderer draws in pixels of
// its own (TFramePainter), and each frame goes into whichever of two shared
// buffers the compositor does not hold. A buffer holds the frame before the
// last one, so the tiles the last frame and this one changed are copied
// into it; only this frame's tiles are damaged, as the compositor already
// shows the last one. Where the changes are not known, all of it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CairoCanvas.h"
#include "Clock.h"
#include "FramePainter.h"
#include "Locale.h"
#include "Settings.h"
#include "ShmBuffer.h"
#include "TileCover.h"
#include "Types.h"

namespace lumenface {

class TClockFrames {
public:
    // Frames of width x height device pixels; raises EOSError when the
    // renderer or the buffers cannot be made.
    TClockFrames(wl_shm* shm, std::int32_t width, std::int32_t height, const TClockSettings& settings,
                 TCairoCanvasFactory& canvases, TLocale& locale, TClock& clockPort);

    // Paints a frame, attaches its buffer to the surface and damages what
    // changed (the caller commits); false, doing nothing, while the
    // compositor holds both buffers. Raises what the renderer raises.
    bool Draw(wl_surface* surface);
    // Attaches the last frame whole (a surface configured anew); false
    // while the compositor holds both buffers or before the first frame.
    bool Show(wl_surface* surface);

    // The rectangles damaged by the last Draw, in buffer pixels.
    std::span<const TRect> Damaged() const { return Damage; }

private:
    TShmBuffer* FreeBuffer();
    void Copy(TShmBuffer& buffer, std::span<const TRect> parts);

    std::int32_t Width;
    std::int32_t Height;
    TFramePainter Painter;
    TTileCover Tiles;
    std::array<std::unique_ptr<TShmBuffer>, 2> Buffers;
    std::int64_t Frames = 0;     // frames drawn, each one's number its count before it
    bool LastKnown = false;      // whether the last frame's changes are Last
    std::vector<TRect> Last;     // the tiles the last frame changed
    std::vector<TRect> Damage;   // what this frame damaged
};

}  // namespace lumenface
