// The region history: a ring of the last HistorySize recorded frames, and
// the afterglow and glow passes built on it.
//
// Plain rule: each pass works on the union of every slot, clipped to the
// frame: the afterglow pass is ScaleRects over the rectangles of the rows
// union, the glow pass BlurSpans over those of the rows and columns unions.
// The shortcuts (the unions kept from pass to pass, the shapes of the
// current slot that answer for it, and for a frame that started black only
// the area within the radius of what it drew) give the same pixels. Held
// there by tests/core/rendering/RegionHistoryTest.cpp, which checks the
// passes' pixels against ScaleRects and BlurSpans on the clipped union, and by
// tests/core/rendering/RendererTest.cpp, whose frames of shifting shapes
// equal those of a twin for which every pass takes the whole union.
#include "RegionHistory.h"

#include <algorithm>
#include <span>
#include <vector>

#include "FX.h"

namespace lumenface {
namespace {

// Into the slot's own region, whose storage is kept from lap to lap.
void AddToSlot(std::optional<TRegion>& field, const TRegion& region) {
    if (!field) field.emplace();
    field->Union(region);
}

// The union of one form of every slot, through the kept partial unions:
// from one pass to the next only the current slot changes.
template <typename TField>
const TRegion& SlotsUnion(TRegionUnion& unions, const std::array<THistorySlot, HistorySize>& history,
                          TField field) {
    std::array<const TRegion*, HistorySize> inputs;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const std::optional<TRegion>& region = history[i].*field;
        inputs[i] = region ? &*region : nullptr;
    }
    return unions.Of(inputs);
}

// Twice the signed area's sign of the turn a -> b -> c, in doubled
// coordinates so pixel centres are whole numbers.
int Turn(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
         std::int64_t cy) {
    const std::int64_t cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return (cross > 0) - (cross < 0);
}

// Coordinates small enough for the products above.
bool Small(const TPoint& p) {
    constexpr std::int32_t Limit = 1 << 28;
    return p.X > -Limit && p.X < Limit && p.Y > -Limit && p.Y < Limit;
}

// Four points that make a convex polygon with a non-empty inside, all turns
// the same way.
bool Convex(const std::array<TPoint, 4>& q) {
    int sign = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!Small(q[i])) return false;
        const TPoint& a = q[i];
        const TPoint& b = q[(i + 1) % 4];
        const TPoint& c = q[(i + 2) % 4];
        const int t = Turn(a.X, a.Y, b.X, b.Y, c.X, c.Y);
        if (t == 0 || (sign != 0 && t != sign)) return false;
        sign = t;
    }
    return true;
}

// Pixel (x, y) belongs to a polygon's region when its centre lies strictly
// inside; for a convex polygon that is strictly left (or right) of every edge.
bool CentreInside(const std::array<TPoint, 4>& q, std::int64_t x, std::int64_t y) {
    const std::int64_t cx = 2 * x + 1, cy = 2 * y + 1;
    const int sign = Turn(2 * std::int64_t{q[0].X}, 2 * std::int64_t{q[0].Y}, 2 * std::int64_t{q[1].X},
                          2 * std::int64_t{q[1].Y}, 2 * std::int64_t{q[2].X}, 2 * std::int64_t{q[2].Y});
    for (std::size_t i = 0; i < 4; ++i) {
        const TPoint& a = q[i];
        const TPoint& b = q[(i + 1) % 4];
        if (Turn(2 * std::int64_t{a.X}, 2 * std::int64_t{a.Y}, 2 * std::int64_t{b.X}, 2 * std::int64_t{b.Y},
                 cx, cy) != sign)
            return false;
    }
    return true;
}

}  // namespace

TRegionHistory::TRegionHistory(std::int32_t width, std::int32_t height)
    : FullRowsRegion(TRegion::FromRect(0, 0, width, height)),
      FullColumnsRegion(TRegion::FromRect(0, 0, height, width)),
      Frame{0, 0, width, height} {}

void TRegionHistory::AdvanceHistory() {
    if (!Recording) return;
    if (++HistoryPos == HistorySize) HistoryPos = 0;
    // Emptied in place: the slot's regions keep their storage for this frame.
    THistorySlot& slot = History[HistoryPos];
    if (slot.Rows) slot.Rows->Clear();
    if (slot.Columns) slot.Columns->Clear();
    RecordedRects.clear();
    RecordedQuads.clear();
    RecordedSlot = HistoryPos;
}

bool TRegionHistory::InsideOneRecordedShape(const TRect& box) const {
    if (RecordedSlot != HistoryPos) return false;
    // Polygon regions hold no pixel beyond PolygonLimit: boxes stay inside the frame.
    if (Frame.Right > TRegion::PolygonLimit || Frame.Bottom > TRegion::PolygonLimit) return false;
    const TRect b = Intersection(box, Frame);
    if (b.Left >= b.Right || b.Top >= b.Bottom) return true;
    // The few polygons first, then the many rectangles. A convex shape holds
    // a block of pixel centres when it holds its corners; the box of its
    // points tells most shapes apart first.
    for (const TRecordedQuad& r : RecordedQuads) {
        if (!Contains(r.Box, b)) continue;
        const std::array<TPoint, 4>& q = r.Points;
        if (CentreInside(q, b.Left, b.Top) && CentreInside(q, b.Right - 1, b.Top) &&
            CentreInside(q, b.Left, b.Bottom - 1) && CentreInside(q, b.Right - 1, b.Bottom - 1))
            return true;
    }
    const std::size_t count = RecordedRects.size();
    for (std::size_t k = 0, i = LastHolder < count ? LastHolder : 0; k < count; ++k, i = i + 1 == count ? 0 : i + 1)
        if (Contains(RecordedRects[i], b)) {
            LastHolder = i;
            return true;
        }
    return false;
}

void TRegionHistory::RecordRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom) {
    if (!Recording) return;
    THistorySlot& slot = History[HistoryPos];
    if (RecordedSlot == HistoryPos) RecordedRects.push_back({left, top, right, bottom});
    AddToSlot(slot.Rows, TRegion::FromRect(left, top, right, bottom));
    AddToSlot(slot.Columns, TRegion::FromRect(top, left, bottom, right));
}

void TRegionHistory::RecordPolygon(TPoint* points, std::int32_t count) {
    if (!Recording) return;
    THistorySlot& slot = History[HistoryPos];
    if (RecordedSlot == HistoryPos && count == 4) {
        const std::array<TPoint, 4> quad{points[0], points[1], points[2], points[3]};
        if (Convex(quad)) {
            TRect box{quad[0].X, quad[0].Y, quad[0].X, quad[0].Y};
            for (const TPoint& p : quad)
                box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X),
                       std::max(box.Bottom, p.Y)};
            RecordedQuads.push_back({quad, box});
        }
    }
    Scanned.AssignPolygon(points, count);
    AddToSlot(slot.Rows, Scanned);
    for (std::int32_t i = 0; i < count; ++i) std::swap(points[i].X, points[i].Y);
    Scanned.AssignPolygon(points, count);
    AddToSlot(slot.Columns, Scanned);
}

void TRegionHistory::FadeArea(std::optional<std::span<const TRect>> lit) {
    if (lit) {
        FadeRows.AssignBanded(*lit);
        FadeRows.Intersect(SlotsUnion(RowsUnion, History, &THistorySlot::Rows));
    } else {
        FadeRows = SlotsUnion(RowsUnion, History, &THistorySlot::Rows);
        FadeRows.Intersect(FullRowsRegion);
    }
}

std::span<const TRect> TRegionHistory::Fade(const TPixelSurface& surface, std::int32_t afterglow,
                                            std::optional<std::span<const TRect>> within) {
    const TRegion* area = &FadeRows;
    if (within) {
        FadeWithin.AssignBanded(*within);
        FadeWithin.Intersect(FadeRows);
        area = &FadeWithin;
    }
    const std::span<const TRect> rects = area->Rects();
    // Above 150 the products would carry into the neighbouring channel, and
    // above 100 bright remains outlive the 20 frames the history fades them
    // for; the settings dialog never goes past 100.
    const std::int32_t held = std::clamp(afterglow, 0, 100);
    ScaleRects(surface, rects.data(), static_cast<std::int32_t>(rects.size()),
               static_cast<std::uint32_t>(held), 150);
    return rects;
}

template <typename TField>
void TRegionHistory::RecordedWithin(const std::vector<TRect>& boxes,
                                    const std::vector<TRect>& rowsBoxes, TRegionUnion& unions,
                                    TField field, TRegion& result) {
    // A box inside one slot is inside the union; a box clear of every
    // slot's bounds meets none of it; only the rest need the union itself.
    const std::optional<TRegion>& current = History[HistoryPos].*field;
    TRect bounds{0, 0, 0, 0};
    bool any = false;
    for (const THistorySlot& slot : History) {
        const std::optional<TRegion>& region = slot.*field;
        if (!region || region->IsEmpty()) continue;
        const TRect& b = region->Bounds();
        bounds = any ? BoundingBox(bounds, b) : b;
        any = true;
    }
    result.Clear();
    TRegion& rest = Rest;
    rest.Clear();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const TRect& box = boxes[i];
        if (InsideOneRecordedShape(rowsBoxes[i]) || (current && current->Covers(box)))
            result.Union(TRegion::FromRect(box.Left, box.Top, box.Right, box.Bottom));
        else if (any && Overlaps(box, bounds))
            rest.Union(TRegion::FromRect(box.Left, box.Top, box.Right, box.Bottom));
    }
    if (!rest.IsEmpty()) {
        rest.Intersect(SlotsUnion(unions, History, field));
        result.Union(rest);
    }
}

void TRegionHistory::RecordedNearDrawn(const TDrawnArea& drawn, std::int32_t radius) {
    // Filtering black gives black: outputs farther than the radius from
    // every drawn pixel keep their value, and a span cut where only black
    // lies beyond gives the same outputs as the whole span. So only the
    // recorded area within that reach is blurred: each drawn box grown by
    // the radius along x for the rows, and along both axes for the columns
    // (x and y exchanged there).
    const std::int32_t r = std::max(radius, 0);
    Across.clear();
    GrownBoxes.clear();
    Both.clear();
    for (const TRect& box : drawn.Boxes()) {
        Across.push_back(ClampedBox(std::int64_t{box.Left} - r, box.Top, std::int64_t{box.Right} + r, box.Bottom));
        const TRect g = Grown(box, r);
        GrownBoxes.push_back(g);
        Both.push_back({g.Top, g.Left, g.Bottom, g.Right});
    }
    RecordedWithin(Across, Across, RowsUnion, &THistorySlot::Rows, PassRows);
    RecordedWithin(Both, GrownBoxes, ColumnsUnion, &THistorySlot::Columns, PassColumns);
}

void TRegionHistory::GlowPass(const TPixelSurface& surface, std::int32_t radius, const TGlowArea& area) {
    std::span<const TRect> rows = area.Rows, columns = area.Columns;
    if (area.Kind != TGlowArea::TKind::Whole) {
        switch (area.Kind) {
            case TGlowArea::TKind::Within:  // inside the frame already
                PassRows.AssignBanded(area.Rows);
                PassRows.Intersect(SlotsUnion(RowsUnion, History, &THistorySlot::Rows));
                PassColumns.AssignBanded(area.Columns);
                PassColumns.Intersect(SlotsUnion(ColumnsUnion, History, &THistorySlot::Columns));
                break;
            case TGlowArea::TKind::NearDrawn:
                RecordedNearDrawn(*area.Drawn, radius);
                PassRows.Intersect(FullRowsRegion);
                PassColumns.Intersect(FullColumnsRegion);
                break;
            default:
                PassRows = SlotsUnion(RowsUnion, History, &THistorySlot::Rows);
                PassColumns = SlotsUnion(ColumnsUnion, History, &THistorySlot::Columns);
                PassRows.Intersect(FullRowsRegion);
                PassColumns.Intersect(FullColumnsRegion);
                break;
        }
        // Joined rectangles: wider column strips and fewer narrow leftovers.
        PassRows.JoinedRects(RowRects);
        PassColumns.JoinedRects(ColumnRects);
        rows = RowRects;
        columns = ColumnRects;
    }
    BlurSpans(surface, rows.data(), static_cast<std::int32_t>(rows.size()), radius, columns.data(),
              static_cast<std::int32_t>(columns.size()), radius, Blurring);
    LastRows = rows;
    LastColumns = columns;
}

bool TRegionHistory::MeetsRecords(const TRect& box) const {
    return std::any_of(History.begin(), History.end(),
                       [&](const THistorySlot& slot) { return slot.Rows && slot.Rows->Meets(box); });
}

}  // namespace lumenface
