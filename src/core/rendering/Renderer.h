// The renderer classes: TRenderer knows where a frame goes; TBitmapRenderer
// owns the off-screen frame buffer, the region history and the per-frame
// cycle; TClockBitmapRenderer adds the caption, the date and the display
// options that every clock face shares.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Canvas.h"
#include "Clock.h"
#include "DrawnArea.h"
#include "GlowCache.h"
#include "Locale.h"
#include "OleDate.h"
#include "Publisher.h"
#include "Region.h"
#include "RegionUnion.h"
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

constexpr std::int32_t HistorySize = 20;

// One recorded frame: everything the face declared, as drawn and with x and y
// exchanged. Empty until something is recorded.
struct THistorySlot {
    std::optional<TRegion> Rows;
    std::optional<TRegion> Columns;
};

class TBitmapRenderer : public TRenderer {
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

    // The frame buffer as the raster routines see it.
    TPixelSurface Surface() const;

    // Region history. The three recording operations do nothing while
    // Recording is false.
    void AdvanceHistory();
    void RecordRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Leaves the caller's points with x and y exchanged when it records.
    void RecordPolygon(TPoint* points, std::int32_t count);
    void AfterglowPass(const TPixelSurface& surface);
    void GlowPass(const TPixelSurface& surface, std::int32_t radius);

    std::unique_ptr<TCanvas> MemDC;  // the frame buffer and its drawing context
    std::uint32_t* FrameBits;
    std::int32_t Glow = 0;
    std::int32_t Afterglow = 0;
    DATE FrameTime = 0;
    TRegion FullRowsRegion;
    TRegion FullColumnsRegion;
    std::array<THistorySlot, HistorySize> History{};
    std::int32_t HistoryPos = 0;
    bool Recording = false;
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

    TRenderServices Services;
    // Where the frame may hold non-black pixels; complete while DrawnKnown.
    // It is known after a frame that started black and drew to the end
    // (writes to FrameBits from outside the renderer are not seen).
    TDrawnArea Drawn;
    bool DrawnKnown = false;
    // Set while the glow pass runs on a frame that started black: every
    // pixel outside Drawn is black then, so the blur can leave out what
    // lies beyond the radius of Drawn.
    bool BlackBeyondDrawn = false;
    // The recorded area within reach of the drawn pixels, in one form:
    // every slot's region of that form united and intersected with the
    // boxes (in that form's coordinates).
    // Boxes[i] is in the form's coordinates, RowsBoxes[i] the same box in
    // frame coordinates.
    template <typename TField>
    TRegion RecordedWithin(const std::vector<TRect>& boxes, const std::vector<TRect>& rowsBoxes,
                           TRegionUnion& unions, TField field);
    // Whether one shape recorded into the current slot since it was
    // started holds every pixel of the box (frame coordinates): then the
    // slot, and so the union of all, does, and neither need be read.
    bool InsideRecordedShape(const TRect& box) const;
    // The current slot's shapes as recorded (rows form): rectangles, and
    // polygons of four points that are convex.
    std::vector<TRect> RecordedRects;
    std::vector<std::array<TPoint, 4>> RecordedQuads;
    std::int32_t RecordedSlot = -1;  // the slot they belong to
    // The unions of the history's two forms, kept between the passes.
    TRegionUnion RowsUnion{HistorySize};
    TRegionUnion ColumnsUnion{HistorySize};
    // The last glow of a frame that started black, for the next such frame.
    TGlowCache Glowed;
};

class TClockBitmapRenderer : public TBitmapRenderer {
public:
    TClockBitmapRenderer(const TRect& bounds, const TRenderServices& services);
    ~TClockBitmapRenderer() override;

    // The caption in the lower-right corner and, with DisplayDate, the long
    // date in the lower-left, on opaque black cells.
    void DrawFace() override;

    // Arial, height -(frameHeight div 32), default charset.
    static TFontDesc CaptionFontDesc(std::int32_t frameHeight);

    bool DisplayDate = false;
    bool DisplaySeconds = false;
    TCanvasObject CaptionFont;
};

}  // namespace lumenface
