#include "FrameSender.h"

namespace lumenface {

TFrameSender::TFrameSender(Display* display, Visual* visual, int depth, const TRect& clock, bool allowShm,
                           const TClockSettings& settings, TCairoCanvasFactory& canvases, TLocale& locale,
                           TClock& clockPort)
    : Place(clock),
      Image(display, visual, depth, clock.Width(), clock.Height(), allowShm),
      // The renderer draws straight into the image: its frame needs no copy.
      Painter(settings, clock.Width(), clock.Height(), canvases, locale, clockPort, *Image.Surface()) {}

void TFrameSender::Send(Drawable drawable, GC gc) {
    InPart = false;
    // The pixels change only once the server has read the last frame's.
    Image.AwaitPut();
    bool known = false;
    try {
        known = Painter.Paint();
    } catch (...) {
        ShowsLastFrame = false;  // the image changed, the drawable did not
        throw;
    }
    // Only where the frame may differ from the one on the drawable, when the
    // renderer knows where that is and the drawable shows the frame before.
    InPart = ShowsLastFrame && known;
    if (InPart) Image.Put(drawable, gc, Place.Left, Place.Top, Painter.Changed());
    else Image.Put(drawable, gc, Place.Left, Place.Top);
    ShowsLastFrame = true;
}

void TFrameSender::Show(Drawable drawable, GC gc) {
    Image.Put(drawable, gc, Place.Left, Place.Top);
    Image.AwaitPut();
}

}  // namespace lumenface
