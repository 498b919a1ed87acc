// The renderer classes and the frame cycle.
//
// Plain rule of the clear (ClearFrame): a frame that starts black has every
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
      Changed(Width, Height),
      Redrawn(Width, Height),
      Columns(Width, Height) {
    // Runs of tiles: at most one for every other tile.
    const std::size_t tiles =
        static_cast<std::size_t>(Changed.TilesFor(Width)) * static_cast<std::size_t>(Changed.TilesFor(Height));
    Runs.reserve(tiles / 2 + 1);
    ColumnRuns.reserve(tiles / 2 + 1);
    KeptRuns.reserve(tiles / 2 + 1);
    InChanged.reserve(1024);
    ClearOfArea.reserve(1024);
    InnerRuns.reserve(tiles / 2 + 1);
    Moved.reserve(256);
    InRedrawn.reserve(1024);
}

std::int32_t TBitmapRenderer::GlowRadius() const { return (Width * Glow) / 3000; }

TPixelSurface TBitmapRenderer::Surface() const { return {FrameBits, Width, Height, Width}; }

void TBitmapRenderer::Paint(TCopyTarget dc) {
    LocalTime = Services.Clock.LocalNow();
    FrameTime = SystemTimeToDate(LocalTime);
    const TPixelSurface surface = Surface();
    ChangeKnown = false;  // until the frame is drawn
    ChangesInPart = false;
    if (DrawsChangesOnly && DrawsOnlyThroughCanvas() && MemDC->PredictsDrawing()) PaintRecorded(surface);
    else PaintDirect(surface);
    MemDC->CopyTo(dc, Bounds.Left, Bounds.Top);
}

template <typename TPass>
void TBitmapRenderer::DrawWhole(const TPixelSurface& surface, TPass pass) {
    const bool startsBlack = Afterglow == 0;
    const bool clearedKnown = startsBlack && DrawnKnown;
    if (startsBlack) ClearFrame();
    DrawnKnown = false;  // until everything this frame draws is noted

    pass(0);
    if (Glow > 0) {
        MemDC->TakeDrawnArea(Drawn);
        // After a black start every pixel outside Drawn is black.
        GlowPass(surface, GlowRadius(), startsBlack ? &Drawn : nullptr);
        // Each pass moves a pixel's light at most the radius along its axis.
        Drawn.Widen(GlowRadius());
        pass(1);  // the face again, sharp on its blurred copy
    }

    MemDC->TakeDrawnArea(Drawn);
    if (startsBlack) DrawnKnown = true;
    else Drawn.Clear();
    ChangeKnown = clearedKnown;
}

void TBitmapRenderer::PaintDirect(const TPixelSurface& surface) {
    LastFrameKept = false;
    if (Afterglow > 0) AfterglowPass(surface);
    Recording = Glow > 0 || Afterglow > 0;
    DrawWhole(surface, [&](int n) {
        if (n == 1) Recording = false;
        DrawFace();
    });
}

void TBitmapRenderer::Capture() {
    if (!Recorder) {
        auto recorder = std::make_unique<TFrameRecorder>(*MemDC);
        Recorder = recorder.get();
        RecorderCanvas = std::move(recorder);
    }
    Recorder->Begin();
    // The face draws on the recorder, as MemDC, until it returns or throws.
    struct TSwap {
        TBitmapRenderer& R;
        explicit TSwap(TBitmapRenderer& r) : R(r) {
            std::swap(R.MemDC, R.RecorderCanvas);
            R.Capturing = true;
        }
        ~TSwap() {
            R.Capturing = false;
            std::swap(R.MemDC, R.RecorderCanvas);
        }
    } swap(*this);
    DrawFace();
}

void TBitmapRenderer::PaintRecorded(const TPixelSurface& surface) {
    const bool kept = LastFrameKept;
    LastFrameKept = false;  // until this frame is drawn whole
    if (Afterglow > 0) AfterglowPass(surface);
    Recording = Glow > 0 || Afterglow > 0;
    Capture();
    Recording = false;
    if (!Recorder->Replayable()) {
        AreaFree = false;  // not asked of this frame
        ForgetGlowArea();
        DrawWhole(surface, [&](int) { DrawFace(); });
        return;
    }
    const bool glow = Glow > 0;
    const bool startsBlack = Afterglow == 0;
    // With glow, a frame drawn in part needs to know where the glow's area
    // changed, unless that cannot matter in this frame or the last.
    const bool wasFree = AreaFree;
    AreaFree = glow && startsBlack && AreaFreeBlocked == 0 && GlowAreaFree(GlowRadius());
    if (AreaFreeBlocked > 0) --AreaFreeBlocked;
    bool areaKnown = !glow;
    if (AreaFree) {
        ForgetGlowArea();
        areaKnown = wasFree;
    } else if (glow && startsBlack) {
        areaKnown = FollowGlowArea(AreaChanges);
    } else {
        ForgetGlowArea();
    }
    const bool inPart = kept && startsBlack && areaKnown && GlowRadius() == LastRadius;
    const TFrameRecorder::TChange change = inPart ? Recorder->Compare() : TFrameRecorder::TChange{};
    if (change.Comparable && !DrawChanges(surface, change, AreaFree)) {
        // The area mattered after all: follow it for a while.
        AreaFree = false;
        AreaFreeBlocked = HistorySize + 1;
    }
    if (!change.Comparable || !ChangesInPart) {
        DrawWhole(surface, [&](int) {
            Recorder->Replay([](std::size_t) { return true; },
                             [&](const TFrameRecorder::TCall&, const TPoint* p, std::int32_t n, COLORREF c,
                                 std::int32_t f) { FillRecorded(surface, p, n, c, f, true); });
        });
    }
    LastRadius = GlowRadius();
    LastFrameKept = startsBlack;
}

void TBitmapRenderer::FillRecorded(const TPixelSurface& surface, const TPoint* points, std::int32_t count,
                                   COLORREF color, std::int32_t factor, bool note) {
    FillPolygon(surface, points, count, color, factor);
    if (note) Drawn.AddPolygon(points, count, factor);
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
    if (ChangesInPart) {
        for (const TRect& box : PartChanges.Boxes()) into.Add(box);
        return true;
    }
    for (const TDrawnArea* area : {&Cleared, &Drawn})
        for (const TRect& box : area->Boxes()) into.Add(box);
    return true;
}

void TBitmapRenderer::FillFramePolygon(const TPixelSurface& surface, const TPoint* points,
                                       std::int32_t count, COLORREF color, std::int32_t factor) {
    if (Capturing) {
        Recorder->AddPolygon(points, count, color, factor);
        return;
    }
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
    if (!empty && !Contains(DateBox, tail)) dc.FillBlack(tail);
}

}  // namespace lumenface
