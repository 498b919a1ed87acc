// The region history of TBitmapRenderer: a ring of the last HistorySize
// recorded frames, and the afterglow and glow passes built on it.
#include <algorithm>
#include <span>
#include <vector>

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

namespace {

bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

}  // namespace

template <typename TField>
TRegion TBitmapRenderer::RecordedWithin(const std::vector<TRect>& boxes, TRegionUnion& unions,
                                        TField field) {
    // A box inside one slot is inside the union; a box clear of every
    // slot's bounds meets none of it; only the rest need the union itself.
    const std::optional<TRegion>& current = History[HistoryPos].*field;
    TRect bounds{0, 0, 0, 0};
    bool any = false;
    for (const THistorySlot& slot : History) {
        const std::optional<TRegion>& region = slot.*field;
        if (!region || region->IsEmpty()) continue;
        const TRect& b = region->Bounds();
        bounds = any ? TRect{std::min(bounds.Left, b.Left), std::min(bounds.Top, b.Top),
                             std::max(bounds.Right, b.Right), std::max(bounds.Bottom, b.Bottom)}
                     : b;
        any = true;
    }
    TRegion result, rest;
    for (const TRect& box : boxes) {
        if (current && current->Covers(box))
            result.Union(TRegion::FromRect(box.Left, box.Top, box.Right, box.Bottom));
        else if (any && Overlap(box, bounds))
            rest.Union(TRegion::FromRect(box.Left, box.Top, box.Right, box.Bottom));
    }
    if (!rest.IsEmpty()) {
        rest.Intersect(UniteSlots(unions, History, field));
        result.Union(rest);
    }
    return result;
}

void TBitmapRenderer::GlowPass(const TPixelSurface& surface, std::int32_t radius) {
    TRegion rows, columns;
    if (BlackBeyondDrawn) {
        // Filtering black gives black: outputs farther than the radius from
        // every drawn pixel keep their value, and a span cut where only
        // black lies beyond gives the same outputs as the whole span. So
        // only the recorded area within that reach is blurred: each drawn
        // box grown by the radius along x for the rows, and along both
        // axes for the columns (x and y exchanged there).
        const std::int32_t r = std::max(radius, 0);
        std::vector<TRect> across, both;
        for (const TRect& box : Drawn.Boxes()) {
            across.push_back(ClampedBox(std::int64_t{box.Left} - r, box.Top,
                                        std::int64_t{box.Right} + r, box.Bottom));
            const TRect grown = Grown(box, r);
            both.push_back({grown.Top, grown.Left, grown.Bottom, grown.Right});
        }
        rows = RecordedWithin(across, RowsUnion, &THistorySlot::Rows);
        columns = RecordedWithin(both, ColumnsUnion, &THistorySlot::Columns);
    } else {
        rows = UniteSlots(RowsUnion, History, &THistorySlot::Rows);
        columns = UniteSlots(ColumnsUnion, History, &THistorySlot::Columns);
    }
    rows.Intersect(FullRowsRegion);
    columns.Intersect(FullColumnsRegion);
    const std::span<const TRect> rowRects = rows.Rects();
    const std::span<const TRect> colRects = columns.Rects();
    BlurSpans(surface, rowRects.data(), static_cast<std::int32_t>(rowRects.size()), radius,
              colRects.data(), static_cast<std::int32_t>(colRects.size()), radius);
}

}  // namespace lumenface
