// The renderer classes and the frame cycle.
//
// Plain rule of the clear (TFramePlanner::StartWhole): a frame that starts black has every
// pixel of the frame buffer cleared. Only the boxes the last frame drew in
// are cleared when they are known, since every other pixel is black
// already. Held there by tests/core/rendering/RendererTest.cpp, whose
// tracked frames (drawing that moves, records that miss part of it) equal
// those of a twin that declares its whole frame drawn, and so clears it all.
#include "Renderer.h"

#include <algorithm>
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
      Services(services),
      Planner(Width, Height, *this) {}

std::int32_t TBitmapRenderer::GlowRadius() const { return (Width * Glow) / 3000; }

TPixelSurface TBitmapRenderer::Surface() const { return {FrameBits, Width, Height, Width}; }

TFrameSettings TBitmapRenderer::FrameSettings() const {
    TFrameSettings settings;
    settings.GlowRadius = GlowRadius();
    settings.Glow = Glow > 0;
    settings.StartsBlack = Afterglow == 0;
    return settings;
}

void TBitmapRenderer::Paint(TCopyTarget dc) {
    LocalTime = Services.Clock.LocalNow();
    FrameTime = SystemTimeToDate(LocalTime);
    const TPixelSurface surface = Surface();
    const TFrameSettings settings = FrameSettings();
    Planner.BeginFrame();
    // The fade's area is the union before the face records this frame.
    if (Afterglow > 0) FadeArea(Planner.StartAfterglow(DrawsChangesOnly));
    Recording = Glow > 0 || Afterglow > 0;
    const TFramePlan plan = Plan(settings);
    if (Afterglow > 0 && plan.Kind != TFrameKind::Unchanged && plan.Kind != TFrameKind::FadedInPart) {
        if (plan.Probe) Planner.KeepLit(surface);
        Planner.Faded(Fade(surface, Afterglow));
    }
    switch (plan.Kind) {
        case TFrameKind::FaceDrawn:
            DrawWhole(surface, settings, [&](int n) {
                if (n == 1) Recording = false;
                DrawFace();
            });
            break;
        case TFrameKind::Replayed:
            DrawWhole(surface, settings, [&](int) {
                Planner.Recorder().Replay([](std::size_t) { return true; },
                                          [&](const TFrameRecorder::TCall&, const TPoint* p, std::int32_t n,
                                              COLORREF c, std::int32_t f) {
                                              FillPolygon(surface, p, n, c, f);
                                              Planner.Drawn().AddPolygon(p, n, f);
                                          });
            });
            break;
        case TFrameKind::Unchanged: break;
        case TFrameKind::InPart:
        case TFrameKind::FadedInPart: DrawInPart(surface, plan); break;
        case TFrameKind::LitPart: break;  // how a frame ended up, never a plan
    }
    Planner.Finished(plan, settings, surface);
    MemDC->CopyTo(dc, Bounds.Left, Bounds.Top);
}

TFramePlan TBitmapRenderer::Plan(const TFrameSettings& settings) {
    if (!DrawsChangesOnly || !DrawsOnlyThroughCanvas() || !MemDC->PredictsDrawing())
        return Planner.PlanFaceDrawn();
    Planner.Capture(MemDC, [&] { DrawFace(); });
    Recording = false;
    return Planner.PlanRecorded(settings);
}

template <typename TPass>
void TBitmapRenderer::DrawWhole(const TPixelSurface& surface, const TFrameSettings& settings, TPass pass) {
    Planner.StartWhole(*MemDC, settings);
    pass(0);
    if (settings.Glow) {
        TDrawnArea& drawn = Planner.Drawn();
        MemDC->TakeDrawnArea(drawn);
        GlowPass(surface, settings.GlowRadius, Planner.GlowArea(settings));
        // Each pass moves a pixel's light at most the radius along its axis;
        // with afterglow the planner reads where the light went instead.
        if (settings.StartsBlack) drawn.Grow(settings.GlowRadius);
        pass(1);  // the face again, sharp on its blurred copy
    }
    MemDC->TakeDrawnArea(Planner.Drawn());
}

void TBitmapRenderer::DrawInPart(const TPixelSurface& surface, const TFramePlan& plan) {
    // With afterglow Redrawn is kept whole, to learn which tiles of Changed
    // really change as well.
    Planner.KeepRing(plan, surface);
    if (plan.Kind == TFrameKind::FadedInPart) {
        Fade(surface, Afterglow, plan.Tiles);
    } else {
        for (const TRect& r : plan.Changed) MemDC->FillBlack(r);
    }
    ReplayWithin(surface, plan.WholeInTiles, plan.Tiles);
    if (plan.Blur != TTileBlur::None) {
        GlowPass(surface, GlowRadius(),
                 plan.Blur == TTileBlur::Whole ? TGlowArea::AllOf(plan.Tiles, plan.Columns)
                                               : TGlowArea::RecordedIn(plan.Tiles, plan.Columns));
        ReplayWithin(surface, plan.WholeInChanged, plan.Changed);  // sharp on the blur
    }
    Planner.PutBackRing(plan, surface);
    MemDC->TakeDrawnArea(Planner.Drawn());
}

void TBitmapRenderer::ReplayWithin(const TPixelSurface& surface, std::span<const std::uint8_t> whole,
                                   std::span<const TRect> runs) {
    TFrameRecorder& recorder = Planner.Recorder();
    const TFrameRecorder::TFrame& now = recorder.Current();
    recorder.Replay(
        [&](std::size_t i) { return whole[i] != 0 || TFrameRecorder::Movable(now.Calls[i]); },
        [&](const TFrameRecorder::TCall& call, const TPoint* p, std::int32_t n, COLORREF c, std::int32_t f) {
            if (TFrameRecorder::Movable(call)) FillPolygonWithin(surface, runs, p, n, c, f);
            else FillPolygon(surface, p, n, c, f);
        });
}

void TBitmapRenderer::FillFramePolygon(const TPixelSurface& surface, const TPoint* points,
                                       std::int32_t count, COLORREF color, std::int32_t factor) {
    if (Planner.Capturing()) {
        Planner.Recorder().AddPolygon(points, count, color, factor);
        return;
    }
    FillPolygon(surface, points, count, color, factor);
    Planner.Drawn().AddPolygon(points, count, factor);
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
        const std::int32_t top = Height - again.Cy - 5;  // shares the caption's top
        if (Afterglow > 0) ClearDateTail(dc, top);
        dc.TextOut(5, top, DateText);
    }
}

void TClockBitmapRenderer::ClearDateTail(TCanvas& dc, std::int32_t top) {
    // DrawFace runs more than once in a frame: only its first call moves
    // the boxes on, so every call draws the same.
    if (FrameTime != DateBoxTime) {
        LastDateBox = DateBox;
        DateBoxTime = FrameTime;
    }
    const TSize extent = dc.TextExtent(DateText);
    DateBox = {5, top, 5 + extent.Cx, top + extent.Cy};  // the opaque cell
    TRect glyphs{};
    if (dc.TextBox(5, top, DateText, glyphs)) DateBox = BoundingBox(DateBox, glyphs);
    const TRect tail = Intersection(LastDateBox, {0, 0, Width, Height});
    const bool empty = tail.Left >= tail.Right || tail.Top >= tail.Bottom;
    if (!empty && !Contains(DateBox, tail)) {
        dc.FillBlack(tail);
        NoteCleared(tail);
    }
}

}  // namespace lumenface
