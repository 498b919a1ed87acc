/*
 * Produces a frame in a memory canvas and copies it to the target. Paint clears or fades the old
 * picture, draws the face, and with glow blurs it and draws it once more. The clock layer's
 * DrawFace adds the caption and the optional date.
 */
#include "Renderer.h"

namespace lumenface {

TRenderer::TRenderer(const TRect& bounds)
    : Width(bounds.Right - bounds.Left), Height(bounds.Bottom - bounds.Top), Bounds(bounds) {}

// FrameBits reads the canvas, so MemDC must be declared before it. The columns region has width
// and height exchanged, to match the transposed form in which columns are recorded.
TBitmapRenderer::TBitmapRenderer(const TRect& bounds, const TRenderServices& services)
    : TRenderer(bounds),
      MemDC(services.Canvases.CreateCanvas(Width, Height)),
      FrameBits(MemDC->Surface().Bits),
      FullRowsRegion(TRegion::FromRect(0, 0, Width, Height)),
      FullColumnsRegion(TRegion::FromRect(0, 0, Height, Width)),
      Services(services) {}

// A width of 1920 with Glow 50 gives 96000 / 3000 = 32 pixels; small products round down to 0.
std::int32_t TBitmapRenderer::GlowRadius() const { return (Width * Glow) / 3000; }

TPixelSurface TBitmapRenderer::Surface() const { return {FrameBits, Width, Height, Width}; }

void TBitmapRenderer::Paint(TCopyTarget dc) {
    // The time is read once per frame, so both drawings of the face show the same moment.
    LocalTime = Services.Clock.LocalNow();
    FrameTime = SystemTimeToDate(LocalTime);
    const TPixelSurface surface = Surface();

    // With afterglow the previous frame's pixels must survive here, since they are what gets
    // faded.
    if (Afterglow == 0) MemDC->FillBlack({0, 0, Width, Height});
    if (Afterglow > 0) AfterglowPass(surface);

    Recording = Glow > 0 || Afterglow > 0;
    DrawFace();

    if (Glow > 0) {
        GlowPass(surface, GlowRadius());
        // Otherwise the second drawing would be recorded too and could use up another history slot
        // for the same frame.
        Recording = false;
        DrawFace();  // the face again, sharp on its blurred copy
    }

    MemDC->CopyTo(dc, Bounds.Left, Bounds.Top);
}

TFontDesc TClockBitmapRenderer::CaptionFontDesc(std::int32_t frameHeight) {
    TFontDesc desc;
    // A negative height asks GDI for character height, not cell height: 640 gives -20.
    desc.Height = -(frameHeight / 32);
    desc.CharSet = 1;
    desc.FaceName = "Arial";
    return desc;
}

TClockBitmapRenderer::TClockBitmapRenderer(const TRect& bounds, const TRenderServices& services)
    : TBitmapRenderer(bounds, services), CaptionFont(MemDC->CreateFont(CaptionFontDesc(Height))) {}

TClockBitmapRenderer::~TClockBitmapRenderer() {
    if (CaptionFont != 0) MemDC->DeleteObject(CaptionFont);
}

void TClockBitmapRenderer::DrawFace() {
    TCanvas& dc = *MemDC;
    const TSavedState saved(dc);
    dc.SetTextColor(RGB(255, 255, 0));
    dc.SetBkColor(0);
    dc.SelectObject(CaptionFont);
    dc.SetBkMode(TBkMode::Opaque);

    const TSize caption = dc.TextExtent(PublisherUrl);
    dc.TextOut(Width - caption.Cx - 5, Height - caption.Cy - 5, PublisherUrl);

    if (DisplayDate) {
        const TSize again = dc.TextExtent(PublisherUrl);
        const std::string date = Locale().LongDate(DateToSystemTime(FrameTime));
        dc.TextOut(5, Height - again.Cy - 5, date);  // shares the caption's top
    }
}

}  // namespace lumenface
