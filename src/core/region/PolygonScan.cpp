// Scan conversion of polygons, by pixel centres.
//
// Plain rule: pixel (x, y) belongs to the polygon's region when its centre
// (x + 1/2, y + 1/2) lies strictly inside by the even-odd rule; a centre on
// an edge is outside. Held there by tests/core/region/RegionTest.cpp, which
// tests every pixel's centre against the polygon's edges (its CentreInside)
// for random, degenerate, huge and many-crossing polygons, and checks that
// exchanging x and y gives the exact transpose.
//
// Row y samples the line y + 1/2, which never meets a vertex (vertices are
// whole numbers), so every edge it crosses is crossed once, away from its
// ends, and the crossings pair up by the even-odd rule: pixels whose centres
// lie strictly between crossing 2k and crossing 2k + 1 are inside. Because
// the rule asks only "is the centre strictly inside", it reads the same with
// x and y exchanged, so the columns form is the exact transpose. Crossings
// are exact rationals (64-bit with a split product: coordinates may span the
// whole 32-bit range). Rows and columns outside [-limit, limit) are not
// produced, which bounds the work for huge polygons. Outlines that no row
// crosses more than twice (every convex one) take a path with one span a row
// and no sort.
#include "PolygonScan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>

#include "BandAlgebra.h"
#include "InsertionSort.h"
#include "IntMath.h"

namespace lumenface {
namespace {


// (t * m + c) = q * d + r, 0 <= r < d, for t < 2^34, m < 2^32, c < d < 2^34:
// the product would not fit 64 bits, so m is split in 16-bit halves.
void DivMod(std::uint64_t t, std::uint64_t m, std::uint64_t c, std::uint64_t d, std::uint64_t& q,
            std::uint64_t& r) {
    const std::uint64_t high = t * (m >> 16);       // < 2^50
    const std::uint64_t low = t * (m & 0xFFFF) + c; // < 2^51
    const std::uint64_t qh = high / d;
    const std::uint64_t x = ((high % d) << 16) + low;  // < 2^51
    q = (qh << 16) + x / d;
    r = x % d;
}

// Sets the edge's crossing for row y (Y0 <= y < Y1):
// x-crossing - 1/2 = X0 + (t * Dx - Dy) / (2 * Dy) with t = 2 * (y - Y0) + 1.
void StartEdge(TEdge& e, std::int64_t y) {
    e.Den = 2 * e.Dy;
    const std::uint64_t t = static_cast<std::uint64_t>(2 * (y - e.Y0) + 1);
    const std::uint64_t m = static_cast<std::uint64_t>(e.Dx < 0 ? -e.Dx : e.Dx);
    const std::uint64_t den = static_cast<std::uint64_t>(e.Den);
    std::uint64_t q, r;
    // t * |Dx| + Dy = q * Den + r; then t * Dx - Dy is (q - 1) * Den + r for
    // Dx >= 0 (as Den - Dy = Dy), and -(q * Den + r) for Dx < 0.
    DivMod(t, m, static_cast<std::uint64_t>(e.Dy), den, q, r);
    if (e.Dx >= 0) {
        e.Q = static_cast<std::int64_t>(q) - 1;
        e.R = static_cast<std::int64_t>(r);
    } else if (r == 0) {
        e.Q = -static_cast<std::int64_t>(q);
        e.R = 0;
    } else {
        e.Q = -static_cast<std::int64_t>(q) - 1;
        e.R = e.Den - static_cast<std::int64_t>(r);
    }
    e.StepQ = FloorDiv(2 * e.Dx, e.Den);
    e.StepR = 2 * e.Dx - e.StepQ * e.Den;
}

void StepEdge(TEdge& e) {
    e.Q += e.StepQ;
    e.R += e.StepR;
    if (e.R >= e.Den) {
        e.R -= e.Den;
        ++e.Q;
    }
}

// The crossing as a sort key: floor(u) + ceil(u) with u = crossing - 1/2,
// i.e. 2n when the crossing is exactly on the centre of pixel n, 2n + 1 when
// it lies strictly between the centres of pixels n and n + 1.
std::int64_t CrossingKey(const TEdge& e) { return 2 * (e.X0 + e.Q) + (e.R != 0 ? 1 : 0); }

// True when no sample row crosses more than two of the edges (sorted by
// FirstRow): a polygon that goes down once and up once, as every convex one
// does. Every row then crosses none or exactly two, as a closed outline
// crosses a line through no vertex an even number of times.
bool AtMostTwoPerRow(const std::vector<TEdge>& edges) {
    if (edges.size() <= 2) return true;
    if (edges.size() > 64) return false;  // not worth the check
    std::int64_t ends[64];
    std::size_t count = 0;
    for (const TEdge& e : edges) {
        // Edges still active at e's first row: those started before whose
        // rows reach past it. Ends are kept sorted, so the expired ones lead.
        std::size_t expired = 0;
        while (expired < count && ends[expired] <= e.FirstRow) ++expired;
        if (count - expired >= 2) return false;
        std::size_t k = 0;
        for (std::size_t i = expired; i < count; ++i) ends[k++] = ends[i];
        count = k;
        ends[count++] = e.EndRow;
        InsertionSort(ends, ends + count, std::less<>());
    }
    return true;
}

// The rows from the first edge's first to the last end: a span a row,
// mostly, so as many rectangles.
std::size_t RowsSpanned(const std::vector<TEdge>& edges) {
    std::int64_t lastRow = edges[0].EndRow;
    for (const TEdge& e : edges) lastRow = std::max(lastRow, e.EndRow);
    return static_cast<std::size_t>(lastRow - edges[0].FirstRow);
}

// The pixels whose centres lie strictly between the crossings with keys lo
// and hi (lo <= hi), within [-limit, limit): the first centre right of lo to
// the last centre left of hi. False when there are none.
bool SpanBetween(std::int64_t lo, std::int64_t hi, std::int64_t limit, std::int32_t& left,
                 std::int32_t& right) {
    const std::int64_t first = std::max((lo >> 1) + 1, -limit);
    const std::int64_t end = std::min(((hi - 1) >> 1) + 1, limit);
    left = static_cast<std::int32_t>(first);
    right = static_cast<std::int32_t>(end);
    return first < end;
}

// The non-horizontal edges of the outline that cross a row within the limit,
// in order of their first row.
void Edges(const TPoint* points, std::int32_t count, std::int64_t limit, std::vector<TEdge>& edges) {
    edges.clear();
    edges.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const TPoint& p = points[i];
        const TPoint& q = points[i + 1 == count ? 0 : i + 1];
        if (p.Y == q.Y) continue;  // horizontal: the sample lines never cross it
        const TPoint& top = p.Y < q.Y ? p : q;
        const TPoint& bottom = p.Y < q.Y ? q : p;
        TEdge e{top.X, top.Y, bottom.Y, std::int64_t(bottom.X) - top.X,
                std::int64_t(bottom.Y) - top.Y};
        e.FirstRow = std::max(e.Y0, -limit);
        e.EndRow = std::min(e.Y1, limit);
        if (e.FirstRow >= e.EndRow) continue;
        edges.push_back(e);
    }
    std::sort(edges.begin(), edges.end(),
              [](const TEdge& a, const TEdge& b) { return a.FirstRow < b.FirstRow; });
}

// The scan for outlines whose rows cross at most two edges
// (AtMostTwoPerRow): one span a row between the two crossings, no sort.
// A row's span joins the one above when they are the same, as bands merge.
void ScanTwoCrossings(std::vector<TEdge>& edges, std::int64_t limit, std::vector<TRect>& out) {
    bands::Room(out, RowsSpanned(edges));
    TEdge* a = nullptr;
    TEdge* b = nullptr;
    std::size_t next = 0;
    std::int64_t y = edges[0].FirstRow;
    while (next < edges.size() || a != nullptr || b != nullptr) {
        if (a == nullptr && b == nullptr) y = edges[next].FirstRow;
        while (next < edges.size() && edges[next].FirstRow == y) {
            StartEdge(edges[next], y);
            (a == nullptr ? a : b) = &edges[next++];
        }
        std::int32_t l, r;
        if (a != nullptr && b != nullptr) {
            const std::int64_t ka = CrossingKey(*a), kb = CrossingKey(*b);
            if (SpanBetween(std::min(ka, kb), std::max(ka, kb), limit, l, r)) {
                const auto row = static_cast<std::int32_t>(y);
                if (!out.empty() && out.back().Bottom == row && out.back().Left == l &&
                    out.back().Right == r)
                    out.back().Bottom = row + 1;
                else
                    out.push_back({l, row, r, row + 1});
            }
        }
        ++y;
        for (TEdge** e : {&a, &b})
            if (*e != nullptr) {
                if ((*e)->EndRow > y) StepEdge(**e);
                else *e = nullptr;
            }
        if (a == nullptr) std::swap(a, b);
    }
}

// The scan for any outline: a row's crossings sorted, paired up, and their
// spans merged into a band.
void ScanAnyCrossings(std::vector<TEdge>& edges, std::int64_t limit, TScanScratch& scratch,
                      std::vector<TRect>& out) {
    bands::Room(out, RowsSpanned(edges));
    std::vector<TEdge*>& active = scratch.Active;
    std::vector<std::int64_t>& keys = scratch.Keys;
    active.clear();
    std::size_t next = 0;  // first edge not yet active
    std::size_t prev = bands::NoBand;
    std::int64_t y = edges[0].FirstRow;
    while (next < edges.size() || !active.empty()) {
        if (active.empty()) y = edges[next].FirstRow;  // skip rows that no edge crosses
        while (next < edges.size() && edges[next].FirstRow == y) {
            StartEdge(edges[next], y);
            active.push_back(&edges[next++]);
        }
        // A row crosses few edges, mostly in last row's order.
        keys.clear();
        for (const TEdge* e : active) keys.push_back(CrossingKey(*e));
        InsertionSort(keys.begin(), keys.end(), std::less<>());

        const std::size_t cur = out.size();
        const auto row = static_cast<std::int32_t>(y);
        std::int32_t l, r;
        for (std::size_t k = 0; k + 1 < keys.size(); k += 2)
            if (SpanBetween(keys[k], keys[k + 1], limit, l, r)) bands::AddSpan(out, cur, l, r, row, row + 1);
        prev = bands::Coalesce(out, prev, cur);

        ++y;
        std::size_t kept = 0;
        for (TEdge* e : active)
            if (e->EndRow > y) {
                StepEdge(*e);
                active[kept++] = e;
            }
        active.resize(kept);
    }
}

// How far apart two polygons of as many points are: the sum of their
// points' distances along both axes.
std::uint64_t Distance(const TPoint* a, const TPoint* b, std::int32_t count) {
    std::uint64_t d = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        d += static_cast<std::uint64_t>(std::abs(std::int64_t(a[i].X) - b[i].X));
        d += static_cast<std::uint64_t>(std::abs(std::int64_t(a[i].Y) - b[i].Y));
    }
    return d;
}

// The kept scan of this polygon (held is set), or the place a new scan of
// it takes: one that holds none, else the kept polygon of as many points
// nearest to it, else the first.
TScanMemo& Kept(TScanScratch& scratch, const TPoint* points, std::int32_t count, std::int32_t limit,
                bool& held) {
    held = false;
    TScanMemo* place = &scratch.Recent[0];
    std::uint64_t nearest = std::numeric_limits<std::uint64_t>::max();
    for (TScanMemo& m : scratch.Recent) {
        if (m.Count == 0) {
            if (nearest > 0) place = &m, nearest = 0;
            continue;
        }
        if (m.Count != count) continue;
        const std::uint64_t d = Distance(m.Points.data(), points, count);
        if (d == 0 && m.Limit == limit) {
            held = true;
            return m;
        }
        if (d < nearest) place = &m, nearest = d;
    }
    return *place;
}

void Scan(const TPoint* points, std::int32_t count, std::int32_t limit, TScanScratch& scratch,
          std::vector<TRect>& out) {
    std::vector<TEdge>& edges = scratch.Edges;
    Edges(points, count, limit, edges);
    if (edges.size() < 2) return;
    if (AtMostTwoPerRow(edges)) ScanTwoCrossings(edges, limit, out);
    else ScanAnyCrossings(edges, limit, scratch, out);
}

}  // namespace

std::vector<TRect> ScanPolygon(const TPoint* points, std::int32_t count, std::int32_t limit) {
    TScanScratch scratch;
    std::vector<TRect> out;
    if (points != nullptr && count >= 3) Scan(points, count, limit, scratch, out);
    return out;
}

void ScanPolygon(const TPoint* points, std::int32_t count, std::int32_t limit, TScanScratch& scratch,
                 std::vector<TRect>& out) {
    out.clear();
    if (points == nullptr || count < 3) return;
    if (count > TScanMemo::MaxPoints) {
        Scan(points, count, limit, scratch, out);
        return;
    }
    bool held;
    TScanMemo& kept = Kept(scratch, points, count, limit, held);
    if (!held) {
        kept.Count = 0;
        kept.Rects.clear();
        Scan(points, count, limit, scratch, kept.Rects);
        std::copy(points, points + count, kept.Points.begin());
        kept.Count = count;
        kept.Limit = limit;
    }
    bands::Room(out, kept.Rects.size());
    out.assign(kept.Rects.begin(), kept.Rects.end());
}

}  // namespace lumenface
