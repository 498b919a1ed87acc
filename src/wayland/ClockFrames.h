// The clock's frames on a Wayland surface: the renderer draws in pixels of
// its own (TFramePainter), and each frame goes into whichever of two shared
// buffers the compositor does not hold, brought up to date by copying the
// tiles it lacks (TFrameSlots). Only this frame's tiles are damaged, as the
// compositor already shows the last one; where the changes are not known,
// all of it. A frame that changed nothing is not sent.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "CairoCanvas.h"
#include "Clock.h"
#include "FramePainter.h"
#include "FrameSlots.h"
#include "Locale.h"
#include "Settings.h"
#include "ShmBuffer.h"
#include "TileCover.h"
#include "Types.h"

namespace lumenface {

enum class TFrameResult : std::uint8_t {
    Busy,       // the compositor holds both buffers: nothing drawn
    Unchanged,  // drawn, the same picture as the last: nothing to send
    Attached,   // attached and damaged; the caller commits
};

class TClockFrames {
public:
    // Frames of width x height device pixels; raises EOSError when the
    // renderer or the buffers cannot be made.
    TClockFrames(wl_shm* shm, std::int32_t width, std::int32_t height, const TClockSettings& settings,
                 TCairoCanvasFactory& canvases, TLocale& locale, TClock& clockPort);

    // Paints a frame and attaches its buffer to the surface with the damage
    // of what changed. Raises what the renderer raises.
    TFrameResult Draw(wl_surface* surface);

private:
    std::int32_t Width;
    std::int32_t Height;
    TFramePainter Painter;
    TTileCover Cover;
    std::array<std::unique_ptr<TShmBuffer>, 2> Buffers;
    TFrameSlots Slots;
    bool Shown = false;         // a frame has been attached
    std::vector<TRect> Damage;  // what the frame attached damages
};

}  // namespace lumenface
