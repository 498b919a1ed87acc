// The clock's frames on one window: an image of the clock rectangle's size
// (FrameImage.h) that the renderer draws straight into, put at the
// rectangle's place. A frame puts only the tiles of what it changed when
// the renderer knows that (Renderer.h's ChangedArea) and the window shows
// the frame before; otherwise it puts the whole image.
#pragma once

#include <cstdint>

// Every header of the core before X's, whose macros (None, Always, Status)
// would break them.
#include "CairoCanvas.h"
#include "Clock.h"
#include "FramePainter.h"
#include "Locale.h"
#include "Settings.h"
#include "Types.h"

#include "FrameImage.h"

#include <X11/Xlib.h>

namespace lumenface {

class TFrameSender {
public:
    // The image (through MIT-SHM when allowShm and the server offers it)
    // and a renderer for the settings drawing in it; raises EOSError when
    // either cannot be made. The clock rectangle is in the drawable's
    // coordinates and not empty.
    TFrameSender(Display* display, Visual* visual, int depth, const TRect& clock, bool allowShm,
                 const TClockSettings& settings, TCairoCanvasFactory& canvases, TLocale& locale,
                 TClock& clockPort);
    TFrameSender(const TFrameSender&) = delete;
    TFrameSender& operator=(const TFrameSender&) = delete;

    // Paints a frame and puts it on the drawable. Raises what the renderer
    // raises; the image then differs from the drawable, and the next frame
    // puts all of it.
    void Send(Drawable drawable, GC gc);
    // Puts the whole image, the last frame as it is, and waits until the
    // server has read it: the next frame may follow at once (an exposure
    // just before a tick) and put only what it changed.
    void Show(Drawable drawable, GC gc);

    // Whether the event is the server's word on the image's last put.
    bool TakeCompletion(const XEvent& event) { return Image.TakeCompletion(event); }

    bool UsesShm() const { return Image.UsesShm(); }
    // Whether the last Send put only the tiles its frame changed.
    bool SentInPart() const { return InPart; }
    // The pixels the last frame left, 0x00RRGGBB.
    const TPixelSurface& Pixels() { return *Image.Surface(); }

private:
    TRect Place;  // the clock rectangle on the drawable
    TFrameImage Image;
    // Its renderer draws in the image's pixels: it goes first.
    TFramePainter Painter;
    // Whether the drawable shows the image as the last frame left it.
    bool ShowsLastFrame = false;
    bool InPart = false;
};

}  // namespace lumenface
