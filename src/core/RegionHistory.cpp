// The region history of TBitmapRenderer: a ring of the last HistorySize
// recorded frames, and the afterglow and glow passes built on it.
#include <algorithm>
#include <span>

#include "FX.h"
#include "Renderer.h"

namespace lumenface {
namespace {

void AddToSlot(std::optional<TRegion>& field, TRegion&& region) {
    if (!field) field = std::move(region);
    else field->Union(region);
}

// The union of one form of every slot, through the kept partial unions:
// from one pass to the next only the current slot changes.
template <typename TField>
TRegion UniteSlots(TRegionUnion& unions, const std::array<THistorySlot, HistorySize>& history,
                   TField field) {
    std::array<const TRegion*, HistorySize> inputs;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const std::optional<TRegion>& region = history[i].*field;
        inputs[i] = region ? &*region : nullptr;
    }
    return unions.Of(inputs);
}

}  // namespace

void TBitmapRenderer::AdvanceHistory() {
    if (!Recording) return;
    if (++HistoryPos == HistorySize) HistoryPos = 0;
    History[HistoryPos] = THistorySlot{};
}

void TBitmapRenderer::RecordRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom) {
    if (!Recording) return;
    THistorySlot& slot = History[HistoryPos];
    AddToSlot(slot.Rows, TRegion::FromRect(left, top, right, bottom));
    AddToSlot(slot.Columns, TRegion::FromRect(top, left, bottom, right));
}

void TBitmapRenderer::RecordPolygon(TPoint* points, std::int32_t count) {
    if (!Recording) return;
    THistorySlot& slot = History[HistoryPos];
    AddToSlot(slot.Rows, TRegion::FromPolygon(points, count));
    for (std::int32_t i = 0; i < count; ++i) std::swap(points[i].X, points[i].Y);
    AddToSlot(slot.Columns, TRegion::FromPolygon(points, count));
}

void TBitmapRenderer::AfterglowPass(const TPixelSurface& surface) {
    TRegion all = UniteSlots(RowsUnion, History, &THistorySlot::Rows);
    all.Intersect(FullRowsRegion);
    const std::span<const TRect> rects = all.Rects();
    // Above 150 the products would carry into the neighbouring channel, and
    // above 100 bright remains outlive the 20 frames the history fades them
    // for; the settings dialog never goes past 100.
    const std::int32_t afterglow = std::clamp(Afterglow, 0, 100);
    ScaleRects(surface, rects.data(), static_cast<std::int32_t>(rects.size()),
               static_cast<std::uint32_t>(afterglow), 150);
}

void TBitmapRenderer::LitReach(std::int32_t radius, TRegion& rows, TRegion& columns) const {
    const std::int32_t r = std::max(radius, 0);
    for (const TRect& box : Drawn.Boxes()) {
        // After the horizontal pass light reaches r across; after the
        // vertical one r down and up as well (columns form: x and y exchanged).
        const TRect across = ClampedBox(std::int64_t{box.Left} - r, box.Top,
                                        std::int64_t{box.Right} + r, box.Bottom);
        const TRect both = Grown(box, r);
        rows.Union(TRegion::FromRect(across.Left, across.Top, across.Right, across.Bottom));
        columns.Union(TRegion::FromRect(both.Top, both.Left, both.Bottom, both.Right));
    }
}

void TBitmapRenderer::GlowPass(const TPixelSurface& surface, std::int32_t radius) {
    TRegion rows = UniteSlots(RowsUnion, History, &THistorySlot::Rows);
    TRegion columns = UniteSlots(ColumnsUnion, History, &THistorySlot::Columns);
    rows.Intersect(FullRowsRegion);
    columns.Intersect(FullColumnsRegion);
    if (BlackBeyondDrawn) {
        // Filtering black gives black: outputs farther than the radius from
        // every drawn pixel keep their value, and a span cut where only
        // black lies beyond gives the same outputs as the whole span.
        TRegion rowsLit, columnsLit;
        LitReach(radius, rowsLit, columnsLit);
        rows.Intersect(rowsLit);
        columns.Intersect(columnsLit);
    }
    const std::span<const TRect> rowRects = rows.Rects();
    const std::span<const TRect> colRects = columns.Rects();
    BlurSpans(surface, rowRects.data(), static_cast<std::int32_t>(rowRects.size()), radius,
              colRects.data(), static_cast<std::int32_t>(colRects.size()), radius);
}

}  // namespace lumenface
