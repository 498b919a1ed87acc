// The renderer classes and the frame cycle.
//
// Plain rule of the clear (ClearFrame): a frame that starts black has every
// pixel of the frame buffer cleared. Only the boxes the last frame drew in
// are cleared when they are known, since every other pixel is black
// already. Held there by tests/core/rendering/RendererTest.cpp, whose
// tracked frames (drawing that moves, records that miss part of it) equal
// those of a twin that declares its whole frame drawn, and so clears it all.
#include "Renderer.h"

#include <utility>

#include "fill.h"

namespace lumenface {

TRenderer::TRenderer(const TRect& bounds)
    : Width(bounds.Right - bounds.Left), Height(bounds.Bottom - bounds.Top), Bounds(bounds) {}

TBitmapRenderer::TBitmapRenderer(const TRect& bounds, const TRenderServices& services)
    : TRenderer(bounds),
      TRegionHistory(Width, Height),
      MemDC(services.Canvases.CreateCanvas(Width, Height)),
      FrameBits(MemDC->Surface().Bits),
      Services(services) {}

std::int32_t TBitmapRenderer::GlowRadius() const { return (Width * Glow) / 3000; }

TPixelSurface TBitmapRenderer::Surface() const { return {FrameBits, Width, Height, Width}; }

void TBitmapRenderer::Paint(TCopyTarget dc) {
    LocalTime = Services.Clock.LocalNow();
    FrameTime = SystemTimeToDate(LocalTime);
    const TPixelSurface surface = Surface();

    const bool startsBlack = Afterglow == 0;
    const bool clearedKnown = startsBlack && DrawnKnown;
    ChangeKnown = false;  // until the frame is drawn
    if (startsBlack) ClearFrame();
    if (Afterglow > 0) AfterglowPass(surface);
    DrawnKnown = false;  // until everything this frame draws is noted

    Recording = Glow > 0 || Afterglow > 0;
    DrawFace();

    if (Glow > 0) {
        MemDC->TakeDrawnArea(Drawn);
        // After a black start every pixel outside Drawn is black.
        GlowPass(surface, GlowRadius(), startsBlack ? &Drawn : nullptr);
        // Each pass moves a pixel's light at most the radius along its axis.
        Drawn.Widen(GlowRadius());
        Recording = false;
        DrawFace();  // the face again, sharp on its blurred copy
    }

    MemDC->TakeDrawnArea(Drawn);
    if (startsBlack) DrawnKnown = true;
    else Drawn.Clear();
    ChangeKnown = clearedKnown;
    MemDC->CopyTo(dc, Bounds.Left, Bounds.Top);
}

void TBitmapRenderer::ClearFrame() {
    if (!DrawnKnown) {
        MemDC->FillBlack({0, 0, Width, Height});
    } else {
        for (const TRect& box : Drawn.Boxes()) {
            const TRect inside = Intersection(box, {0, 0, Width, Height});
            if (inside.Left < inside.Right && inside.Top < inside.Bottom) MemDC->FillBlack(inside);
        }
    }
    std::swap(Cleared, Drawn);  // kept for ChangedArea; no allocation
    Drawn.Clear();
}

bool TBitmapRenderer::ChangedArea(TDrawnArea& into) const {
    if (!ChangeKnown) return false;
    for (const TDrawnArea* area : {&Cleared, &Drawn})
        for (const TRect& box : area->Boxes()) into.Add(box);
    return true;
}

void TBitmapRenderer::FillFramePolygon(const TPixelSurface& surface, const TPoint* points,
                                       std::int32_t count, COLORREF color, std::int32_t factor) {
    FillPolygon(surface, points, count, color, factor);
    Drawn.AddPolygon(points, count, factor);
}

TFontDesc TClockBitmapRenderer::CaptionFontDesc(std::int32_t frameHeight) {
    TFontDesc desc;
    desc.Height = -(frameHeight / 32);
    desc.CharSet = 1;
    desc.FaceName = "Arial";
    return desc;
}

TClockBitmapRenderer::TClockBitmapRenderer(const TRect& bounds, const TRenderServices& services)
    : TBitmapRenderer(bounds, services), CaptionFont(*MemDC, CaptionFontDesc(Height)) {}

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
        Locale().LongDateInto(DateToSystemTime(FrameTime), DateText);
        dc.TextOut(5, Height - again.Cy - 5, DateText);  // shares the caption's top
    }
}

}  // namespace lumenface
