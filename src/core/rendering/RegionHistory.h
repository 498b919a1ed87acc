// The region history: what the face recorded in each of the last
// HistorySize frames, as drawn and with x and y exchanged, and the
// afterglow and glow passes that work on its union. TBitmapRenderer is one
// (it derives from it), so its faces record through it and its Paint runs
// the passes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "DrawnArea.h"
#include "FX.h"
#include "Region.h"
#include "RegionUnion.h"
#include "Types.h"

namespace lumenface {

constexpr std::int32_t HistorySize = 20;

// One recorded frame: everything the face declared, as drawn and with x and y
// exchanged. Empty (no region, or an empty one) until something is recorded;
// a slot started again keeps its regions' storage.
struct THistorySlot {
    std::optional<TRegion> Rows;
    std::optional<TRegion> Columns;
};

// Where the glow pass blurs. Areas given as rows and columns are two banded
// lists, of the area and of its transpose.
struct TGlowArea {
    enum class TKind : std::uint8_t {
        // The union of every slot: the plain rule.
        Recorded,
        // The union within the radius of Drawn, which holds every pixel of
        // the surface that is not black (a frame that started black): the
        // same pixels as Recorded.
        NearDrawn,
        // The union within the area: every pixel more than the radius inside
        // it comes out as Recorded makes it; pixels of the area nearer its
        // edge may not, and nothing outside it changes.
        Within,
        // All of the area, as if recorded: where every pixel within the
        // radius of a lit one is recorded, pixels more than the radius inside
        // the area come out as Recorded makes them.
        Whole,
    };
    TKind Kind = TKind::Recorded;
    const TDrawnArea* Drawn = nullptr;
    std::span<const TRect> Rows, Columns;

    static TGlowArea Near(const TDrawnArea& drawn) { return {TKind::NearDrawn, &drawn, {}, {}}; }
    static TGlowArea RecordedIn(std::span<const TRect> rows, std::span<const TRect> columns) {
        return {TKind::Within, nullptr, rows, columns};
    }
    static TGlowArea AllOf(std::span<const TRect> rows, std::span<const TRect> columns) {
        return {TKind::Whole, nullptr, rows, columns};
    }
};

class TRegionHistory {
public:
    // For a frame of width x height pixels: every slot empty, HistoryPos 0.
    TRegionHistory(std::int32_t width, std::int32_t height);

    // The three recording operations do nothing while Recording is false.
    // AdvanceHistory starts the record of a new frame in the next slot.
    void AdvanceHistory();
    void RecordRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Leaves the caller's points with x and y exchanged when it records.
    void RecordPolygon(TPoint* points, std::int32_t count);

    // Dims the pixels under the union of every slot to afterglow / 150 of
    // their value, afterglow held to 0..100; with `lit` (a banded list
    // inside the frame that holds every pixel that is not 0) only the union
    // within it, since black stays black. Returns the rectangles it dimmed,
    // valid until the next pass.
    std::span<const TRect> AfterglowPass(const TPixelSurface& surface, std::int32_t afterglow,
                                         std::optional<std::span<const TRect>> lit = std::nullopt) {
        FadeArea(lit);
        return Fade(surface, afterglow);
    }
    // The same pass in two steps, for a frame that knows where it is drawn
    // only once its calls are taken down, which records the next slot:
    // FadeArea takes the union (within `lit`) before, and Fade dims it
    // after, with `within` (a banded list) only there.
    void FadeArea(std::optional<std::span<const TRect>> lit = std::nullopt);
    std::span<const TRect> Fade(const TPixelSurface& surface, std::int32_t afterglow,
                                std::optional<std::span<const TRect>> within = std::nullopt);
    // Blurs the pixels under the union of every slot, rows and columns, by
    // the radius, within the area (TGlowArea).
    void GlowPass(const TPixelSurface& surface, std::int32_t radius, const TGlowArea& area = TGlowArea{});
    // The rectangles the last glow pass blurred, rows and columns (x and y
    // exchanged), valid until the next pass.
    std::span<const TRect> BlurredRows() const { return LastRows; }
    std::span<const TRect> BlurredColumns() const { return LastColumns; }
    // Whether one shape recorded into the current slot since it was
    // started holds every pixel of the box (frame coordinates): then the
    // slot, and so the union of all, does, and the blur of pixels inside
    // it comes out the same whatever else is recorded around them.
    bool InsideOneRecordedShape(const TRect& box) const;
    // Whether the box meets anything recorded in the history.
    bool MeetsRecords(const TRect& box) const;

    TRegion FullRowsRegion;     // (0, 0, width, height)
    TRegion FullColumnsRegion;  // (0, 0, height, width)
    std::array<THistorySlot, HistorySize> History{};
    std::int32_t HistoryPos = 0;  // the current slot
    bool Recording = false;

private:
    // The recorded area within reach of the drawn boxes, into PassRows and
    // PassColumns.
    void RecordedNearDrawn(const TDrawnArea& drawn, std::int32_t radius);
    // The recorded area within reach of the drawn pixels, in one form:
    // every slot's region of that form united and intersected with the
    // boxes (in that form's coordinates).
    // Boxes[i] is in the form's coordinates, RowsBoxes[i] the same box in
    // frame coordinates.
    template <typename TField>
    void RecordedWithin(const std::vector<TRect>& boxes, const std::vector<TRect>& rowsBoxes,
                        TRegionUnion& unions, TField field, TRegion& result);
    TRect Frame;  // (0, 0, width, height)
    // The current slot's shapes as recorded (rows form): rectangles, and
    // polygons of four points that are convex.
    std::vector<TRect> RecordedRects;
    // A convex four-point shape and the box of its points: a pixel whose
    // centre lies inside it lies inside the box.
    struct TRecordedQuad {
        std::array<TPoint, 4> Points;
        TRect Box;
    };
    std::vector<TRecordedQuad> RecordedQuads;
    std::int32_t RecordedSlot = -1;  // the slot they belong to
    // Where InsideOneRecordedShape last found a holder among the rectangles:
    // a face draws in the order it records, so the next box mostly lies in
    // the same shape or the next.
    mutable std::size_t LastHolder = 0;
    // The unions of the history's two forms, kept between the passes.
    TRegionUnion RowsUnion{HistorySize};
    TRegionUnion ColumnsUnion{HistorySize};
    // What the recording and the passes work in, kept from frame to frame
    // so that a frame allocates only where it holds more than any before:
    // a polygon's region, the passes' regions, the drawn boxes grown and
    // the rectangles blurred.
    TRegion Scanned;
    TRegion PassRows;
    TRegion FadeRows, FadeWithin;  // FadeArea's, and Fade's within its `within`
    TRegion PassColumns;
    TRegion Rest;
    std::vector<TRect> Across;
    std::vector<TRect> GrownBoxes;
    std::vector<TRect> Both;
    std::vector<TRect> RowRects;
    std::vector<TRect> ColumnRects;
    std::span<const TRect> LastRows, LastColumns;
    TBlurBuffers Blurring;
};

}  // namespace lumenface
