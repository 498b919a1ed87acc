// TRegion: a set of pixels as y-x banded rectangles.
//
// Plain rule: a region is a set of pixels, and every operation gives what
// the same operation on sets gives: union, intersection, whether a box is
// covered, equality, and the rectangles read back (the unique banded form
// of the set). Held there by tests/core/region/RegionTest.cpp, which runs
// random sequences of rectangles, polygons, unions and intersections, with
// and without reads in between, against a bitmap model.
//
// Invariants (checked by Valid() around every operation in debug builds):
//   - every rectangle is non-empty; right and bottom are exclusive;
//   - the rectangles form bands: all rectangles of a band share Top and
//     Bottom, and bands follow each other top to bottom without overlap
//     (a band's Top >= the previous band's Bottom);
//   - within a band rectangles are sorted left to right and never touch
//     (Right of one < Left of the next), so a run of pixels is one rectangle;
//   - two bands that touch vertically (Bottom == next Top) differ in their
//     spans: identical neighbours are merged into one band;
//   - Extents is the bounding box; one rectangle lives in Extents alone, and
//     the empty region is Extents (0, 0, 0, 0) with no rectangles.
//
//        x ->
//   y   +------+      +---+        band 1: [0,3) and [5,7)  (rows 0-1)
//   |   |  A   |      | B |
//   v   +------+------+---+        band 2: [0,7)            (row 2)
//       |      C          |
//       +-----------------+
//           +---+                  band 3: [2,4)            (rows 4-5)
//           | D |
//           +---+
//
// The band algebra (union and intersection of banded lists) is in
// BandAlgebra.cpp, the scan conversion of polygons in PolygonScan.cpp. This
// file holds the type: its cheap forms (empty, one rectangle), the fast
// paths before the band walk, and the deferred work.
//
// Single rectangles united into a region of several wait in Pending; the
// next read turns them into bands in one sweep (Banded) and unites those
// with Many once, instead of one walk per rectangle.
#include "Region.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>

#include "BandAlgebra.h"
#include "PolygonScan.h"

namespace lumenface {

using bands::TOverlap;
using bands::TRects;

namespace {

// Deferred rectangles are settled at the latest when this many wait;
// deferred regions when this many, or this many rectangles of them, wait.
constexpr std::size_t MaxPending = 1024;
constexpr std::size_t MaxParts = 8;
constexpr std::size_t MaxPendingBands = 1 << 16;

std::atomic<std::uint64_t> StampCounter{1};

// The banded part (Many) against the invariants listed at the top of this
// file; box becomes its bounding box.
bool ValidBands(const std::vector<TRect>& many, TRect& box) {
    if (many.size() < 2) return false;
    box = {many[0].Left, many[0].Top, many[0].Right, many.back().Bottom};
    std::size_t prevStart = bands::NoBand;
    for (std::size_t i = 0; i < many.size();) {
        const std::size_t end = bands::BandEnd(many, i);
        for (std::size_t k = i; k < end; ++k) {
            const TRect& r = many[k];
            if (r.Left >= r.Right || r.Top >= r.Bottom || r.Bottom != many[i].Bottom) return false;
            if (k > i && many[k - 1].Right >= r.Left) return false;
            box.Left = std::min(box.Left, r.Left);
            box.Right = std::max(box.Right, r.Right);
        }
        if (prevStart != bands::NoBand) {
            const TRect& above = many[prevStart];
            if (above.Bottom > many[i].Top) return false;
            if (above.Bottom == many[i].Top && i - prevStart == end - i &&
                std::equal(many.begin() + static_cast<std::ptrdiff_t>(prevStart),
                           many.begin() + static_cast<std::ptrdiff_t>(i),
                           many.begin() + static_cast<std::ptrdiff_t>(i),
                           [](const TRect& a, const TRect& b) {
                               return a.Left == b.Left && a.Right == b.Right;
                           }))
                return false;
        }
        prevStart = i;
        i = end;
    }
    return true;
}

}  // namespace

// What a region works in: see TRegion::Work.
struct TRegionWork {
    bands::TBandScratch Bands;
    TScanScratch Scan;
    std::vector<TRect> Result;   // a walk's result, swapped with Many
    std::vector<TRect> Banded;   // Pending in bands
    std::vector<TRects> Parts;   // the deferred shapes to unite
    std::vector<std::size_t> Above, Current;  // JoinedRects
};

TRegion::TRegion() = default;
TRegion::~TRegion() = default;

TRegionWork& TRegion::Scratch() const {
    if (!Work) Work = std::make_unique<TRegionWork>();  // once, on the region's first walk
    return *Work;
}

void TRegion::Clear() {
    Extents = {0, 0, 0, 0};
    Many.clear();
    Pending.clear();
    PendingBands.clear();
    PartEnds.clear();
    Stamp = 0;
}

void TRegion::Reserve(std::size_t rects) {
    if (Many.capacity() < rects) Many.reserve(rects);
}

void TRegion::AssignPolygon(const TPoint* points, std::int32_t count) {
    TRegionWork& work = Scratch();
    ScanPolygon(points, count, PolygonLimit, work.Scan, work.Result);
    if (work.Result.empty()) Clear();
    else AssignResult();
}

TRegion TRegion::FromRect(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) {
    TRegion r;
    if (left < right && top < bottom) {
        r.Extents = {left, top, right, bottom};
        r.Touch();
    }
    return r;
}

TRegion::TRegion(const TRegion& other) : Extents(other.Extents), Stamp(other.Stamp) {
    other.Settle();
    Many = other.Many;
}

TRegion& TRegion::operator=(const TRegion& other) {
    if (this != &other) {
        other.Settle();
        Extents = other.Extents;
        bands::Room(Many, other.Many.size());  // with room to spare: regions are copied frame after frame
        Many.assign(other.Many.begin(), other.Many.end());
        Pending.clear();
        PendingBands.clear();
        PartEnds.clear();
        Stamp = other.Stamp;
    }
    return *this;
}

TRegion::TRegion(TRegion&& other) noexcept { *this = std::move(other); }

TRegion& TRegion::operator=(TRegion&& other) noexcept {
    if (this != &other) {
        Extents = other.Extents;
        Many.swap(other.Many);  // this region's storage goes to other, to be reused
        Pending.swap(other.Pending);
        PendingBands.swap(other.PendingBands);
        PartEnds.swap(other.PartEnds);
        Work.swap(other.Work);  // the lists go with the storage they served
        Stamp = other.Stamp;
        other.Extents = {0, 0, 0, 0};
        other.Many.clear();
        other.Pending.clear();
        other.PendingBands.clear();
        other.PartEnds.clear();
        other.Stamp = 0;
    }
    return *this;
}

void TRegion::Touch() { Stamp = StampCounter.fetch_add(1, std::memory_order_relaxed); }

TRegion TRegion::FromPolygon(const TPoint* points, std::int32_t count) {
    TRegion region;
    std::vector<TRect> rects = ScanPolygon(points, count, PolygonLimit);
    if (!rects.empty()) region.Assign(std::move(rects));
    return region;
}

bool TRegion::Covers(const TRect& box) const {
    if (box.Left >= box.Right || box.Top >= box.Bottom) return true;
    if (box.Left < Extents.Left || box.Right > Extents.Right || box.Top < Extents.Top ||
        box.Bottom > Extents.Bottom)
        return false;
    const std::span<const TRect> rects = Rects();
    // Bands lie top to bottom without overlapping: the first rectangle
    // reaching below box.Top starts the walk.
    auto r = std::partition_point(rects.begin(), rects.end(),
                                  [&](const TRect& q) { return q.Bottom <= box.Top; });
    std::int32_t y = box.Top;  // rows from y down are still to be covered
    for (; r != rects.end(); ++r) {
        if (r->Bottom <= y) continue;  // the rest of a band already covered
        if (r->Top > y) return false;  // a gap between bands
        if (r->Left <= box.Left && r->Right >= box.Right) {
            y = r->Bottom;
            if (y >= box.Bottom) return true;
        }
    }
    return false;
}

namespace {

// Whether a banded list has a rectangle that overlaps the box.
bool BandedMeets(std::span<const TRect> rects, const TRect& box) {
    auto r = std::partition_point(rects.begin(), rects.end(),
                                  [&](const TRect& q) { return q.Bottom <= box.Top; });
    for (; r != rects.end() && r->Top < box.Bottom; ++r)
        if (r->Left < box.Right && r->Right > box.Left) return true;
    return false;
}

}  // namespace

bool TRegion::Meets(const TRect& box) const {
    if (box.Left >= box.Right || box.Top >= box.Bottom || IsEmpty() || !Overlaps(box, Extents)) return false;
    if (IsRect()) return true;
    // The union meets the box where one of its parts does: deferred parts
    // are asked as they are, rather than merged first. A history slot the
    // face records into is asked every frame and seldom read otherwise.
    if (!Many.empty() && BandedMeets(Many, box)) return true;
    if (std::any_of(Pending.begin(), Pending.end(), [&](const TRect& r) { return Overlaps(r, box); })) return true;
    std::size_t from = 0;
    for (const std::size_t end : PartEnds) {
        if (BandedMeets({PendingBands.data() + from, end - from}, box)) return true;
        from = end;
    }
    return false;
}

std::span<const TRect> TRegion::Rects() const {
    Settle();
    if (!Many.empty()) return Many;
    if (IsEmpty()) return {};
    return {&Extents, 1};
}

std::vector<TRect> TRegion::JoinedRects() const {
    std::vector<TRect> joined;
    JoinedRects(joined);
    return joined;
}

void TRegion::JoinedRects(std::vector<TRect>& joined) const {
    const std::span<const TRect> banded = Rects();
    joined.clear();
    joined.reserve(banded.size());
    // The previous band's rectangles and this one's, as indexes into joined,
    // left to right.
    TRegionWork& work = Scratch();
    std::vector<std::size_t>& above = work.Above;
    std::vector<std::size_t>& current = work.Current;
    above.clear();
    std::size_t i = 0;
    while (i < banded.size()) {
        const std::int32_t top = banded[i].Top;
        const bool touching = !above.empty() && joined[above.front()].Bottom == top;
        current.clear();
        std::size_t a = 0;
        for (; i < banded.size() && banded[i].Top == top; ++i) {
            const TRect& r = banded[i];
            if (touching) {
                while (a < above.size() && joined[above[a]].Left < r.Left) ++a;
                if (a < above.size() && joined[above[a]].Left == r.Left &&
                    joined[above[a]].Right == r.Right) {
                    joined[above[a]].Bottom = r.Bottom;
                    current.push_back(above[a++]);
                    continue;
                }
            }
            current.push_back(joined.size());
            joined.push_back(r);
        }
        std::swap(above, current);
    }
}

void TRegion::Settle() const {
    if (!PartEnds.empty()) {
        // Only deferred shapes (Many is empty): the rectangles' bands and
        // every deferred region, united in one walk.
        TRegionWork& work = Scratch();
        std::vector<TRect>& rects = work.Banded;
        rects.clear();
        if (!Pending.empty()) bands::Banded(Pending, work.Bands, rects);
        std::vector<TRects>& parts = work.Parts;
        parts.clear();
        parts.reserve(PartEnds.size() + 1);
        if (!rects.empty()) parts.emplace_back(rects);
        std::size_t from = 0;
        for (const std::size_t end : PartEnds) {
            parts.emplace_back(PendingBands.data() + from, end - from);
            from = end;
        }
        std::vector<TRect>& all = work.Result;
        bands::UniteAll(parts, work.Bands, all);
        Pending.clear();
        PendingBands.clear();
        PartEnds.clear();
        if (all.size() > 1) bands::SwapIn(Many, all);  // Many was empty: all keeps its storage
        all.clear();
        assert(Valid());
        return;
    }
    if (Pending.empty()) return;
    // Many empty: the region's first rectangle went to Pending with the rest.
    TRegionWork& work = Scratch();
    std::vector<TRect>& bands = work.Banded;
    bands::Banded(Pending, work.Bands, bands);
    Pending.clear();
    if (Many.empty()) {
        if (bands.size() > 1) bands::SwapIn(Many, bands);
        bands.clear();
    } else {
        TRect bBox = bands.front();
        for (const TRect& r : bands) bBox = BoundingBox(bBox, r);
        bands::UniteInPlace(Many, bands, bBox, work.Bands);
        if (Many.size() == 1) Many.clear();
    }
    assert(Valid());
}

bool TRegion::SameAs(const TRegion& other) const {
    if (Stamp == other.Stamp) return true;
    if (Extents != other.Extents) return false;
    Settle();
    other.Settle();
    return Many == other.Many;
}

void TRegion::Assign(std::vector<TRect>&& rects, const TRect* box) {
    Pending.clear();
    PendingBands.clear();
    PartEnds.clear();
    if (rects.size() <= 1) {
        Extents = rects.empty() ? TRect{0, 0, 0, 0} : rects.front();
        Many.clear();
    } else if (box != nullptr) {
        Extents = *box;
        Many.swap(rects);  // the old storage goes to rects, to be reused
        rects.clear();
    } else {
        Extents = {rects.front().Left, rects.front().Top, rects.front().Right,
                   rects.back().Bottom};
        for (const TRect& r : rects) {
            Extents.Left = std::min(Extents.Left, r.Left);
            Extents.Right = std::max(Extents.Right, r.Right);
        }
        Many.swap(rects);
        rects.clear();
    }
    Touch();
    assert(Valid());
}

void TRegion::AssignBanded(std::span<const TRect> rects) {
    std::vector<TRect>& out = Scratch().Result;
    out.clear();
    bands::Room(out, rects.size());
    TRect box{0, 0, 0, 0};
    std::size_t prev = bands::NoBand;
    for (std::size_t i = 0; i < rects.size();) {
        const std::size_t end = bands::BandEnd(rects, i);
        const std::size_t cur = out.size();
        out.insert(out.end(), rects.begin() + static_cast<std::ptrdiff_t>(i),
                   rects.begin() + static_cast<std::ptrdiff_t>(end));
        prev = bands::Coalesce(out, prev, cur);
        box = i == 0 ? TRect{rects[i].Left, rects[i].Top, rects[end - 1].Right, rects[i].Bottom}
                     : TRect{std::min(box.Left, rects[i].Left), box.Top, std::max(box.Right, rects[end - 1].Right),
                             rects[i].Bottom};
        i = end;
    }
    AssignResult(rects.empty() ? nullptr : &box);
}

void TRegion::AssignResult(const TRect* box) {
    std::vector<TRect>& result = Scratch().Result;
    Assign(std::move(result), box);
    // The result list and Many take turns: the one given up is made as
    // large, so the pair grows together when a walk holds more than any
    // before.
    if (result.capacity() < Many.capacity()) result.reserve(Many.capacity());
}

void TRegion::Union(const TRegion& other) {
    assert(Valid() && other.Valid());
    // Adding nothing, or a region to itself: empty history slots, shapes
    // recorded off their side of the frame. Frequent.
    if (&other == this || other.IsEmpty()) return;
    // The first shape of a slot and the first slot of a pass: a copy.
    if (IsEmpty()) {
        *this = other;
        return;
    }
    // A rectangle that covers everything so far: a box drawn around smaller
    // ones. Occasional.
    if (other.IsRect() && Contains(other.Extents, Extents)) {
        *this = other;
        return;
    }
    if (other.IsRect()) {
        // One rectangle that already covers the other: a shape recorded
        // twice, a box drawn inside a bigger one.
        if (IsRect() && Contains(Extents, other.Extents)) return;
        // The rectangles of a dial's dots, one call each: deferred, and
        // united all at once when the region is next read.
        if (IsRect()) Pending.push_back(Extents);
        Pending.push_back(other.Extents);
        Extents = BoundingBox(Extents, other.Extents);
        Touch();
        if (Pending.size() >= MaxPending) Settle();
        assert(Valid());
        return;
    }
    other.Settle();  // may leave it one rectangle
    if (Stamp == other.Stamp) return;
    if (Many.empty() && !other.Many.empty() &&
        !(IsRect() && Contains(Extents, other.Extents)) && PartEnds.size() < MaxParts &&
        PendingBands.size() + other.Many.size() <= MaxPendingBands) {
        // The shapes of one frame's record (rectangles, then polygons):
        // deferred, all united in one walk when the region is next read.
        if (IsRect()) Pending.push_back(Extents);
        bands::Room(PendingBands, PendingBands.size() + other.Many.size());
        PendingBands.insert(PendingBands.end(), other.Many.begin(), other.Many.end());
        PartEnds.push_back(PendingBands.size());
        Extents = BoundingBox(Extents, other.Extents);
        Touch();
        assert(Valid());
        return;
    }
    Settle();
    if (Many.empty() && Contains(Extents, other.Extents)) return;
    if (other.Many.empty() && Contains(other.Extents, Extents)) {
        *this = other;
        return;
    }
    // The same pixels again: consecutive frames that drew the same picture
    // (the dial never moves, the hands move once a second at five frames a
    // second). Most slots of a pass; a compare is far cheaper than a walk.
    if (Stamp == other.Stamp || (Extents == other.Extents && Many == other.Many)) return;
    // A union's bounding box is the box around both.
    const TRect box = BoundingBox(Extents, other.Extents);
    TRegionWork& work = Scratch();
    if (Many.empty()) {
        bands::Combine(Rects(), other.Rects(), TOverlap::Union, true, true, work.Result);
        AssignResult(&box);
        return;
    }
    bands::UniteInPlace(Many, other.Rects(), other.Extents, work.Bands);
    if (Many.size() == 1) Many.clear();  // the shapes filled every gap
    Extents = box;
    Touch();
    assert(Valid());
}

void TRegion::Intersect(const TRegion& other) {
    assert(Valid() && other.Valid());
    if (&other == this || IsEmpty()) return;
    // Nothing in common: a union that lies wholly outside the frame. Rare.
    if (other.IsEmpty() || !Overlaps(Extents, other.Extents)) {
        Clear();
        return;
    }
    // Clipping to a rectangle that covers everything: the passes' clip to the
    // frame whenever nothing was recorded off its edges. The common case.
    if (other.IsRect() && Contains(other.Extents, Extents)) return;
    Settle();
    other.Settle();
    if (Many.empty() && Contains(Extents, other.Extents)) {
        *this = other;
        return;
    }
    if (Stamp == other.Stamp || (Extents == other.Extents && Many == other.Many)) return;
    if (Many.empty() && other.Many.empty()) {  // two rectangles that overlap
        Extents = {std::max(Extents.Left, other.Extents.Left),
                   std::max(Extents.Top, other.Extents.Top),
                   std::min(Extents.Right, other.Extents.Right),
                   std::min(Extents.Bottom, other.Extents.Bottom)};
        Touch();
        return;
    }
    TRegionWork& work = Scratch();
    bands::Combine(Rects(), other.Rects(), TOverlap::Intersect, false, false, work.Result);
    AssignResult();
}

// Every invariant listed at the top of this file; deferred rectangles must
// be non-empty and lie within the extents, which they and Many fill out.
bool TRegion::Valid() const {
    if (!PartEnds.empty() && !Many.empty()) return false;
    for (const TRect& r : PendingBands) {
        if (r.Left >= r.Right || r.Top >= r.Bottom) return false;
        if (!Contains(Extents, r)) return false;
    }
    if (!PartEnds.empty() && PartEnds.back() != PendingBands.size()) return false;
    if (!PartEnds.empty()) return !IsEmpty();
    if (Many.empty() && Pending.empty())
        return IsEmpty() ? Extents == TRect{0, 0, 0, 0} : Extents.Top < Extents.Bottom;
    TRect box{0, 0, 0, 0};
    bool any = false;
    if (!Many.empty()) {
        if (!ValidBands(Many, box)) return false;
        any = true;
    }
    for (const TRect& r : Pending) {
        if (r.Left >= r.Right || r.Top >= r.Bottom) return false;
        box = any ? BoundingBox(box, r) : r;
        any = true;
    }
    if (Many.empty() && Pending.size() < 2) return false;
    return box == Extents;
}

}  // namespace lumenface
