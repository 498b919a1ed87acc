// The renderer classes: TRenderer knows where a frame goes; TBitmapRenderer
// owns the off-screen frame buffer and the per-frame cycle, and is a region
// history (RegionHistory.h) that its faces record into; TClockBitmapRenderer
// adds the caption, the date and the display options that every clock face
// shares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Canvas.h"
#include "Clock.h"
#include "DrawnArea.h"
#include "FrameRecorder.h"
#include "Locale.h"
#include "OleDate.h"
#include "Publisher.h"
#include "RegionHistory.h"
#include "TileSet.h"
#include "Types.h"

namespace lumenface {

// What a renderer needs of its platform: a frame buffer, the user's date and
// time formats, and the time of a frame.
struct TRenderServices {
    TCanvasFactory& Canvases;
    TLocale& Locale;
    TClock& Clock;
};

class TRenderer {
public:
    explicit TRenderer(const TRect& bounds);
    virtual ~TRenderer() = default;
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    // Draws one frame and copies it to the target at (Bounds.Left, Bounds.Top).
    virtual void Paint(TCopyTarget dc) = 0;

    std::int32_t Width;
    std::int32_t Height;
    std::int32_t OriginX = 0;
    std::int32_t OriginY = 0;
    TRect Bounds;
};

// The region history is a base rather than a member: its fields and
// operations (History, HistoryPos, Recording, AdvanceHistory, RecordRect,
// GlowPass, ...) are the renderer's own, as the faces and tests use them,
// without a forwarding function or reference for each. Only the afterglow
// pass is wrapped, to run with the renderer's Afterglow.
class TBitmapRenderer : public TRenderer, public TRegionHistory {
public:
    // Raises an operating-system error when the frame buffer cannot be made.
    TBitmapRenderer(const TRect& bounds, const TRenderServices& services);

    void Paint(TCopyTarget dc) override;
    // Draws the complete face into the frame buffer; the same picture each
    // time within a frame. Records what it draws while Recording is set.
    // Draws through MemDC or FillFramePolygon; pixels written to FrameBits
    // any other way are declared with NoteDrawn, since a frame that starts
    // black clears only where the previous frame drew.
    virtual void DrawFace() = 0;

    // (Width * Glow) div 3000.
    std::int32_t GlowRadius() const;

    // Whether the face draws only through MemDC and FillFramePolygon, the
    // same calls for the same fields and frame time. Its frames are then
    // taken down first and drawn again only where they changed, when the
    // canvas can tell where its calls draw; the pixels are the same.
    virtual bool DrawsOnlyThroughCanvas() const { return false; }
    // Off: every frame is drawn whole, the face drawing straight onto the
    // canvas (what the frames drawn in part are compared with).
    bool DrawsChangesOnly = true;

    // After a Paint: whether the boxes where its frame may differ from the
    // frame before are known; when they are, adds them to `into` (for a
    // frame drawn in part the tiles it drew again; otherwise the boxes the
    // frame before drew in, which the black start cleared, and those this
    // frame drew in, every other pixel black in both). Not known after the
    // first frame, a frame with afterglow or the one after it, a frame
    // drawn whole after one drawn in part, or a frame that did not finish.
    bool ChangedArea(TDrawnArea& into) const;

    // The frame buffer as the raster routines see it.
    TPixelSurface Surface() const;

    // The afterglow pass with this renderer's Afterglow.
    void AfterglowPass(const TPixelSurface& surface) {
        TRegionHistory::AfterglowPass(surface, Afterglow);
    }

    std::unique_ptr<TCanvas> MemDC;  // the frame buffer and its drawing context
    std::uint32_t* FrameBits;
    std::int32_t Glow = 0;
    std::int32_t Afterglow = 0;
    DATE FrameTime = 0;
    TSystemTime LocalTime{};

protected:
    TLocale& Locale() const { return Services.Locale; }
    // FillPolygon on the frame buffer (whose surface the face passes on),
    // noting where it draws.
    void FillFramePolygon(const TPixelSurface& surface, const TPoint* points, std::int32_t count,
                          COLORREF color, std::int32_t factor);
    // Declares a box holding pixels written straight to FrameBits.
    void NoteDrawn(const TRect& box) { Drawn.Add(box); }

private:
    // Makes the frame black: only the boxes the last frame drew in when
    // they are known, the whole frame otherwise.
    void ClearFrame();
    // The frame cycle after the time stamp, with the face drawing itself.
    void PaintDirect(const TPixelSurface& surface);
    // The same, the face's calls taken down first and played back.
    void PaintRecorded(const TPixelSurface& surface);
    // The face's calls for this frame, into the recorder.
    void Capture();
    // Clear or fade, the first pass, the glow and the second pass over the
    // whole frame; pass(n) draws pass n (0 or 1).
    template <typename TPass>
    void DrawWhole(const TPixelSurface& surface, TPass pass);
    // Only where this frame's calls, or the glow's area, differ from the
    // last frame's (which the frame buffer holds).
    // False, drawing nothing, when the glow's area turns out to matter there
    // after all (areaFree: see GlowAreaFree). PartialFrame.cpp.
    bool DrawChanges(const TPixelSurface& surface, const TFrameRecorder::TChange& change, bool areaFree);
    // Changed and Redrawn for the change, and the calls drawn whole in each;
    // false when nothing changed.
    bool MarkChanges(const TFrameRecorder::TChange& change, bool areaFree);
    // Whether the calls marked in ClearOfArea keep out of Redrawn by the radius.
    bool ClearCallsStayOut() const;
    // Plays the frame back: the calls marked in whole, and every movable
    // polygon filled within the runs.
    void ReplayWithin(const TPixelSurface& surface, const std::vector<std::uint8_t>& whole,
                      const std::vector<TRect>& runs);
    // Whether the glow of this frame's drawing comes out the same whatever
    // the recorded area is, within any area that keeps clear of the calls
    // marked in ClearOfArea: each drawing call lies, grown by the radius,
    // inside a shape recorded for this frame, or, grown by the radius too,
    // clear of everything recorded (marked). When the last frame's drawing
    // was so too, its calls clear of its recorded area are the same calls,
    // and the glow's area changed nowhere near what either frame drew.
    bool GlowAreaFree(std::int32_t radius);
    // FillPolygon of the frame within each of the runs only.
    void FillWithin(const TPixelSurface& surface, const std::vector<TRect>& runs, const TPoint* points,
                    std::int32_t count, COLORREF color, std::int32_t factor);
    void FillRecorded(const TPixelSurface& surface, const TPoint* points, std::int32_t count, COLORREF color,
                      std::int32_t factor, bool note);

    TRenderServices Services;
    // Where the frame may hold non-black pixels; complete while DrawnKnown.
    // It is known after a frame that started black and drew to the end
    // (writes to FrameBits from outside the renderer are not seen).
    TDrawnArea Drawn;
    bool DrawnKnown = false;
    // What the last frame's black start cleared: the frame before's Drawn.
    TDrawnArea Cleared;
    bool ChangeKnown = false;
    // With frames drawn in part: where the last frame may differ from the
    // one before (ChangeKnown).
    bool ChangesInPart = false;
    TDrawnArea PartChanges;

    // Frames taken down and drawn again in part (DrawsOnlyThroughCanvas).
    // The recorder is MemDC while the face draws, RecorderCanvas the real
    // canvas then; the other way round otherwise.
    std::unique_ptr<TCanvas> RecorderCanvas;
    TFrameRecorder* Recorder = nullptr;
    bool Capturing = false;
    // The frame buffer holds the recorder's previous frame, drawn to the end.
    bool LastFrameKept = false;
    std::int32_t LastRadius = 0;
    // Frames whose glow's area did not matter (GlowAreaFree): this one and
    // the last; frames to go before it is asked again, after it failed
    // within a frame.
    bool AreaFree = false;
    std::int32_t AreaFreeBlocked = 0;
    std::vector<std::uint8_t> ClearOfArea;
    TTileSet Changed;  // where this frame differs from the last
    TTileSet Redrawn;  // where it is drawn again: Changed, and the glow's input around it
    TTileSet Columns;  // what the blur's column pass works on: Changed and the input above and below
    std::vector<std::uint8_t> InChanged, InRedrawn;  // the calls drawn in each
    std::vector<TRect> AreaChanges, Runs, InnerRuns, ColumnRuns, KeptRuns;
    std::vector<TPoint> Moved;  // a polygon moved into a run's own surface
    std::vector<std::uint32_t> KeptPixels;
};

class TClockBitmapRenderer : public TBitmapRenderer {
public:
    TClockBitmapRenderer(const TRect& bounds, const TRenderServices& services);

    // The caption in the lower-right corner and, with DisplayDate, the long
    // date in the lower-left, on opaque black cells.
    void DrawFace() override;

    // Arial, height -(frameHeight div 32), default charset.
    static TFontDesc CaptionFontDesc(std::int32_t frameHeight);

    bool DisplayDate = false;
    bool DisplaySeconds = false;
    TCanvasFont CaptionFont;

private:
    // With afterglow the frame does not start black, so where a wider date
    // drew and a narrower one does not, the old text would stay: the first
    // frame after the date changes fills the last frame's date box black
    // before it draws the new line on its own box.
    void ClearDateTail(TCanvas& dc, std::int32_t top);

    std::string DateText;  // the frame's long date, its storage reused
    // The box the date line drew in, in the frame stamped DateBoxTime, and
    // in the frame before it (empty where no date was drawn).
    TRect DateBox{0, 0, 0, 0};
    TRect LastDateBox{0, 0, 0, 0};
    DATE DateBoxTime = -1;
};

}  // namespace lumenface
