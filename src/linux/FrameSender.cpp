#include "FrameSender.h"

namespace lumenface {

TFrameSender::TFrameSender(Display* display, Visual* visual, int depth, const TRect& clock, bool allowShm,
                           const TClockSettings& settings, TCairoCanvasFactory& canvases, TLocale& locale,
                           TClock& clockPort)
    : Place(clock), Image(display, visual, depth, clock.Width(), clock.Height(), allowShm) {
    // The renderer draws straight into the image: its frame needs no copy.
    canvases.LendMemory(*Image.Surface());
    const TRenderServices services{canvases, locale, clockPort};
    Renderer = CreateClockRenderer(settings, TRect{0, 0, clock.Width(), clock.Height()}, services);
}

void TFrameSender::Send(Drawable drawable, GC gc) {
    InPart = false;
    // The pixels change only once the server has read the last frame's.
    Image.AwaitPut();
    try {
        Renderer->Paint(Image.Surface());
    } catch (...) {
        ShowsLastFrame = false;  // the image changed, the drawable did not
        throw;
    }
    // Only where the frame may differ from the one on the drawable, when the
    // renderer knows where that is and the drawable shows the frame before.
    Changed.Clear();
    InPart = ShowsLastFrame && Renderer->ChangedArea(Changed);
    if (InPart) Image.Put(drawable, gc, Place.Left, Place.Top, Changed.Boxes());
    else Image.Put(drawable, gc, Place.Left, Place.Top);
    ShowsLastFrame = true;
}

void TFrameSender::Show(Drawable drawable, GC gc) {
    Image.Put(drawable, gc, Place.Left, Place.Top);
    Image.AwaitPut();
}

}  // namespace lumenface
