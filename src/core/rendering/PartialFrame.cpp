// Frames drawn in part: only where this frame's canvas calls, or the glow's
// area, differ from the last frame's, which the frame buffer still holds.
//
// Plain rule: every pixel comes out as the face drawing the whole frame
// onto the canvas would leave it, and ChangedArea holds every pixel that
// changed. Held there by tests/native/FrameUpdateTest.cpp, which compares
// every frame with a twin that draws whole, for every face, glow and size,
// through the cairo canvas, and checks the changed area.
//
// The tiles of the changed calls' boxes (old and new), grown by the blur's
// reach, are Changed: the pixels that may differ. Those grown once more
// are Redrawn: what the blur of Changed reads. Both take in the boxes of
// every call other than a polygon that draws in them, so such calls are
// played back whole; polygons are filled within the tiles only. Redrawn is
// cleared, drawn, blurred and drawn sharp again within Changed; the pixels
// of Redrawn outside Changed are kept and put back.
#include "Renderer.h"

#include <algorithm>

#include "IntMath.h"
#include "fill.h"

namespace lumenface {
namespace {

// Adds to tiles the boxes of every drawing call that touches them, until
// every call that touches them lies inside, so that they can be drawn whole
// there; in[i] says which calls do.
void CloseOver(const TFrameRecorder::TFrame& frame, TTileSet& tiles, std::vector<std::uint8_t>& in) {
    in.assign(frame.Calls.size(), 0);
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < frame.Calls.size(); ++i) {
            const TFrameRecorder::TCall& call = frame.Calls[i];
            // Polygons that can be are filled within the tiles only.
            if (in[i] || call.BoxCount == 0 || TFrameRecorder::Movable(call)) continue;
            const std::span<const TRect> boxes = frame.BoxesOf(call);
            if (std::none_of(boxes.begin(), boxes.end(), [&](const TRect& b) { return tiles.Touches(b); }))
                continue;
            in[i] = 1;
            for (const TRect& b : boxes) tiles.Add(b);
            grew = true;
        }
    }
}

void AddCallBoxes(const TFrameRecorder::TFrame& frame, std::size_t first, std::size_t end, TTileSet& tiles) {
    for (std::size_t i = first; i < end; ++i)
        for (const TRect& b : frame.BoxesOf(frame.Calls[i])) tiles.Add(b);
}

// Copies the pixels of the runs out of the frame, or back in.
void KeepPixels(const std::uint32_t* frame, std::int32_t stride, const std::vector<TRect>& runs,
                std::vector<std::uint32_t>& kept) {
    kept.clear();
    for (const TRect& r : runs)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
            const std::uint32_t* row = frame + static_cast<std::ptrdiff_t>(y) * stride;
            kept.insert(kept.end(), row + r.Left, row + r.Right);
        }
}

void PutPixelsBack(std::uint32_t* frame, std::int32_t stride, const std::vector<TRect>& runs,
                   const std::vector<std::uint32_t>& kept) {
    const std::uint32_t* from = kept.data();
    for (const TRect& r : runs)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
            std::copy(from, from + (r.Right - r.Left), frame + static_cast<std::ptrdiff_t>(y) * stride + r.Left);
            from += r.Right - r.Left;
        }
}

}  // namespace

bool TBitmapRenderer::GlowAreaFree(std::int32_t radius) {
    const TFrameRecorder::TFrame& now = Recorder->Current();
    ClearOfArea.assign(now.Calls.size(), 0);
    for (std::size_t i = 0; i < now.Calls.size(); ++i) {
        const std::span<const TRect> boxes = now.BoxesOf(now.Calls[i]);
        if (std::all_of(boxes.begin(), boxes.end(), [&](const TRect& b) { return RecordedAround(b, radius); }))
            continue;
        const bool clear = std::none_of(boxes.begin(), boxes.end(),
                                        [&](const TRect& b) { return RecordedNear(Grown(b, radius)); });
        if (!clear) return false;
        ClearOfArea[i] = 1;
    }
    return true;
}

bool TBitmapRenderer::MarkChanges(const TFrameRecorder::TChange& change, bool areaFree) {
    const TFrameRecorder::TFrame& now = Recorder->Current();
    const bool glow = Glow > 0;
    Changed.Clear();
    AddCallBoxes(Recorder->Previous(), change.First, change.OldEnd, Changed);
    AddCallBoxes(now, change.First, change.NewEnd, Changed);
    if (glow && !areaFree) {
        for (const TRect& r : AreaChanges) Changed.Add(r);
    }
    if (Changed.IsEmpty()) return false;
    // A changed input pixel changes the blur within the radius of it.
    const std::int32_t radius = GlowRadius();
    const std::int32_t reach = glow ? Changed.TilesFor(radius) : 0;
    Changed.Grow(reach);
    CloseOver(now, Changed, InChanged);
    Redrawn = Changed;
    Redrawn.Grow(reach);
    CloseOver(now, Redrawn, InRedrawn);
    return true;
}

bool TBitmapRenderer::ClearCallsStayOut() const {
    const TFrameRecorder::TFrame& now = Recorder->Current();
    const std::int32_t radius = GlowRadius();
    for (std::size_t i = 0; i < now.Calls.size(); ++i) {
        if (!ClearOfArea[i]) continue;
        const std::span<const TRect> boxes = now.BoxesOf(now.Calls[i]);
        if (std::any_of(boxes.begin(), boxes.end(), [&](const TRect& b) { return Redrawn.Touches(Grown(b, radius)); }))
            return false;
    }
    return true;
}

void TBitmapRenderer::ReplayWithin(const TPixelSurface& surface, const std::vector<std::uint8_t>& whole,
                                   const std::vector<TRect>& runs) {
    const TFrameRecorder::TFrame& now = Recorder->Current();
    Recorder->Replay(
        [&](std::size_t i) { return whole[i] != 0 || TFrameRecorder::Movable(now.Calls[i]); },
        [&](const TFrameRecorder::TCall& call, const TPoint* p, std::int32_t n, COLORREF c, std::int32_t f) {
            if (TFrameRecorder::Movable(call)) FillWithin(surface, runs, p, n, c, f);
            else FillRecorded(surface, p, n, c, f, false);
        });
}

bool TBitmapRenderer::DrawChanges(const TPixelSurface& surface, const TFrameRecorder::TChange& change,
                                  bool areaFree) {
    PartChanges.Clear();
    ChangesInPart = true;
    ChangeKnown = true;
    if (!MarkChanges(change, areaFree)) return true;  // the same frame again
    const bool glow = Glow > 0;
    // Blurring all of Redrawn as if recorded holds while the calls clear of
    // the recorded area stay out of it.
    if (glow && areaFree && !ClearCallsStayOut()) {
        ChangesInPart = false;
        ChangeKnown = false;
        return false;
    }
    Redrawn.Runs(KeptRuns, &Changed);
    KeepPixels(FrameBits, Width, KeptRuns, KeptPixels);
    Redrawn.Runs(Runs);
    Changed.Runs(InnerRuns);
    for (const TRect& r : Runs) MemDC->FillBlack(r);
    ReplayWithin(surface, InRedrawn, Runs);
    if (glow) {
        // The column pass need only reach Changed's columns; the row pass
        // gives it its input in all of Redrawn.
        Columns = Changed;
        Columns.Grow(0, Columns.TilesFor(GlowRadius()));
        Columns.ColumnRuns(ColumnRuns);
        if (areaFree) GlowPassOver(surface, GlowRadius(), Runs, ColumnRuns);
        else GlowPassWithin(surface, GlowRadius(), Runs, ColumnRuns);
        ReplayWithin(surface, InChanged, InnerRuns);  // sharp on the blur
    }
    PutPixelsBack(FrameBits, Width, KeptRuns, KeptPixels);
    for (const TRect& r : InnerRuns) PartChanges.Add(r);

    // Where the frame holds non-black pixels is no longer noted: the next
    // frame drawn whole clears all of it.
    MemDC->TakeDrawnArea(Drawn);
    Drawn.Clear();
    DrawnKnown = false;
    return true;
}

void TBitmapRenderer::FillWithin(const TPixelSurface& surface, const std::vector<TRect>& runs,
                                 const TPoint* points, std::int32_t count, COLORREF color, std::int32_t factor) {
    if (count <= 0 || factor <= 0) return;
    std::int32_t minX = points[0].X, maxX = minX, minY = points[0].Y, maxY = minY;
    for (std::int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].X), maxX = std::max(maxX, points[i].X);
        minY = std::min(minY, points[i].Y), maxY = std::max(maxY, points[i].Y);
    }
    const auto pixel = [&](std::int32_t v, std::int32_t by) { return static_cast<std::int32_t>(FloorDiv(v, factor) + by); };
    const TRect box{pixel(minX, -1), pixel(minY, -1), pixel(maxX, 2), pixel(maxY, 2)};
    for (const TRect& run : runs) {
        if (!Overlaps(run, box)) continue;
        // The fill's pixels depend on the points' places within the pixel
        // grid only: moved by whole pixels, the polygon gives the same
        // pixels in the run's own surface.
        Moved.resize(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            Moved[static_cast<std::size_t>(i)] = {points[i].X - run.Left * factor, points[i].Y - run.Top * factor};
        const TPixelSurface part{surface.Bits + static_cast<std::ptrdiff_t>(run.Top) * surface.Stride + run.Left,
                                 run.Right - run.Left, run.Bottom - run.Top, surface.Stride};
        FillPolygon(part, Moved.data(), count, color, factor);
    }
}

}  // namespace lumenface
