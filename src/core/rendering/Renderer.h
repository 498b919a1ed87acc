// The renderer classes: TRenderer knows where a frame goes; TBitmapRenderer
// owns the off-screen frame buffer and the per-frame cycle, and is a region
// history (RegionHistory.h) that its faces record into; TClockBitmapRenderer
// adds the caption, the date and the display options that every clock face
// shares.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Clock.h"
#include "DrawnArea.h"
#include "FramePlan.h"
#include "FrameRecorder.h"
#include "Locale.h"
#include "OleDate.h"
#include "Publisher.h"
#include "RegionHistory.h"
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
    // frame before are known, and when they are, those boxes added to
    // `into` (TFramePlanner::ChangedArea).
    bool ChangedArea(TDrawnArea& into) const { return Planner.ChangedArea(into); }
    // How the last frame drawn to the end was drawn.
    TFrameKind LastFrameKind() const { return Planner.LastKind(); }
    // Whether it kept its lit tiles to learn what it really changed.
    bool LastFrameProbed() const { return Planner.LastProbed(); }

    // The frame buffer as the raster routines see it.
    TPixelSurface Surface() const;

    // The afterglow pass with this renderer's Afterglow.
    std::span<const TRect> AfterglowPass(const TPixelSurface& surface,
                                         std::optional<std::span<const TRect>> lit = std::nullopt) {
        return TRegionHistory::AfterglowPass(surface, Afterglow, lit);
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
    void NoteDrawn(const TRect& box) { Planner.Drawn().Add(box); }
    // Declares a box the face filled black through MemDC.
    void NoteCleared(const TRect& box) { Planner.NoteCleared(box); }

private:
    // What this frame is drawn with.
    TFrameSettings FrameSettings() const;
    // The plan of this frame, its calls taken down first when they can be.
    TFramePlan Plan(const TFrameSettings& settings);
    // Makes the frame black or lets it fade, then draws pass 0, the glow
    // and pass 1 over the whole frame; pass(n) draws pass n (0 or 1).
    template <typename TPass>
    void DrawWhole(const TPixelSurface& surface, const TFrameSettings& settings, TPass pass);
    // The plan's tiles: cleared (or, with afterglow, faded), played back,
    // blurred and drawn sharp again, the ring around them put back.
    void DrawInPart(const TPixelSurface& surface, const TFramePlan& plan);
    // Plays the frame back: the calls marked in whole, and every movable
    // polygon filled within the runs.
    void ReplayWithin(const TPixelSurface& surface, std::span<const std::uint8_t> whole,
                      std::span<const TRect> runs);

    TRenderServices Services;
    TFramePlanner Planner;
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
