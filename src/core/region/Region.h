// A set of pixels held as y-x banded rectangles, as GDI regions hold them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Types.h"

namespace lumenface {

struct TRegionWork;

class TRegion {
public:
    TRegion();  // empty
    // A copy is taken of the settled form: deferred work is done once, in
    // the original.
    TRegion(const TRegion& other);
    TRegion& operator=(const TRegion& other);
    // A region moved from is left empty.
    TRegion(TRegion&& other) noexcept;
    TRegion& operator=(TRegion&& other) noexcept;

    // An empty or inverted rectangle gives the empty region.
    static TRegion FromRect(std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom);
    // The polygon's inside by the even-odd rule; Count below 3 gives the empty
    // region. Pixel (x, y) belongs when its centre (x + 1/2, y + 1/2) lies
    // strictly inside; a centre exactly on an edge is outside. So the region
    // of the points with x and y exchanged is exactly the transpose. Only
    // pixels in [-PolygonLimit, PolygonLimit) on both axes are produced.
    static TRegion FromPolygon(const TPoint* points, std::int32_t count);
    static constexpr std::int32_t PolygonLimit = 1 << 16;

    ~TRegion();
    // Makes the region empty, keeping its storage for what comes next.
    void Clear();
    // Makes room for a region of rects rectangles, so that holding one as
    // large takes no new storage.
    void Reserve(std::size_t rects);
    // Becomes FromPolygon(points, count), in this region's own storage.
    void AssignPolygon(const TPoint* points, std::int32_t count);
    // Becomes the region of rects, which come banded already: non-empty,
    // bands top to bottom, each band's rectangles sharing Top and Bottom,
    // left to right and apart. Bands that repeat the one just above are
    // merged. In this region's own storage.
    void AssignBanded(std::span<const TRect> rects);

    // Uniting a single rectangle into a region of several is deferred, and
    // so is uniting regions into one that holds only deferred shapes so far
    // (a frame's record): they wait and are united in one walk when the
    // region is next read (Rects, comparison, a union or intersection with a region
    // of several rectangles). Every read sees the exact union. Reading a
    // region may therefore change its storage: one region must not be read
    // from two threads at once.
    void Union(const TRegion& other);
    void Intersect(const TRegion& other);

    bool IsEmpty() const { return Extents.Left >= Extents.Right; }
    // The bounding box; (0, 0, 0, 0) when empty.
    const TRect& Bounds() const { return Extents; }
    // Whether every pixel of the box (right and bottom exclusive) belongs to
    // the region; an empty box always does.
    bool Covers(const TRect& box) const;
    // Whether any pixel of the box belongs to the region.
    bool Meets(const TRect& box) const;
    // The same pixels: the banded form of a pixel set is unique.
    friend bool operator==(const TRegion& a, const TRegion& b) { return a.SameAs(b); }
    // Banded top to bottom, left to right within a band, non-overlapping,
    // vertically adjacent identical bands merged. A view into the region:
    // valid until the region is next changed or destroyed.
    std::span<const TRect> Rects() const;
    // The same pixels in fewer rectangles, for filters that work row by row
    // or column by column inside each one: a rectangle of a band is joined
    // to the one with the same left and right in the band just above. Each
    // row of a rectangle is still a whole run of the region's row, and the
    // rectangles do not overlap; they are no longer banded.
    std::vector<TRect> JoinedRects() const;
    // The same into joined (cleared first), which keeps its storage.
    void JoinedRects(std::vector<TRect>& joined) const;

private:
    friend class TRegionUnion;

    // The bounding box, deferred rectangles included; (0, 0, 0, 0) for the
    // empty region. A region of one rectangle is just its extents: Many and
    // Pending are empty then.
    TRect Extents{0, 0, 0, 0};
    // Two or more rectangles, in band order; empty otherwise.
    mutable std::vector<TRect> Many;
    // Rectangles united but not yet merged into Many (see Union).
    mutable std::vector<TRect> Pending;
    // Regions of several rectangles united into one that had no bands yet
    // (Many empty), their rectangles one after the other; PartEnds marks
    // where each ends. Merged with Pending in one walk.
    mutable std::vector<TRect> PendingBands;
    mutable std::vector<std::size_t> PartEnds;
    // Two regions with the same stamp hold the same pixels: a copy keeps the
    // stamp, every change draws a new one. 0 is the empty region's.
    std::uint64_t Stamp = 0;
    // The lists the region's walks work in and its next bands are built in,
    // made on the first walk and kept: a region reused frame after frame
    // allocates only when it grows past anything it held before. Not
    // copied with the pixels; a move takes them along.
    mutable std::unique_ptr<TRegionWork> Work;
    TRegionWork& Scratch() const;

    bool IsRect() const { return Many.empty() && Pending.empty() && PartEnds.empty(); }
    bool SameAs(const TRegion& other) const;
    // Merges the deferred rectangles into Many.
    void Settle() const;
    // Takes rects as the region; box, when known, is their bounding box.
    void Assign(std::vector<TRect>&& rects, const TRect* box = nullptr);
    // Takes the walk's result (the Result list of Work) the same way.
    void AssignResult(const TRect* box = nullptr);
    void Touch();
    bool Valid() const;
};

}  // namespace lumenface
