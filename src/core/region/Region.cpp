// TRegion: a set of pixels as y-x banded rectangles.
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
// Union and intersection share one band walk (Combine), which takes the
// overlapping part of two bands through an operation-specific step and
// copies the parts where only one input has a band when asked to; every band
// written is merged with the one above it when they match (Coalesce).
//
// Single rectangles united into a region of several wait in Pending; the
// next read turns them into bands in one sweep (Banded) and unites those
// with Many once, instead of one walk per rectangle.
#include "Region.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "IntMath.h"

namespace lumenface {
namespace {

using TRects = std::span<const TRect>;
constexpr std::size_t NoBand = static_cast<std::size_t>(-1);

// Index one past the band that starts at i.
std::size_t BandEnd(TRects r, std::size_t i) {
    const std::int32_t top = r[i].Top;
    while (++i < r.size() && r[i].Top == top) {
    }
    return i;
}

// Adds the span [left, right) to the band being written (which starts at
// bandStart), merging it into the band's last span when they touch or overlap.
// Spans must arrive in order of Left.
void AddSpan(std::vector<TRect>& out, std::size_t bandStart, std::int32_t left, std::int32_t right,
             std::int32_t top, std::int32_t bottom) {
    if (out.size() > bandStart && out.back().Right >= left) {
        if (right > out.back().Right) out.back().Right = right;
    } else {
        out.push_back({left, top, right, bottom});
    }
}

// Merges the band just written (from curStart to the end) into the band above
// it (from prevStart) when the two touch and have identical spans. Returns
// where the last band now starts, for the next call.
inline std::size_t Coalesce(std::vector<TRect>& out, std::size_t prevStart,
                            std::size_t curStart) {
    const std::size_t count = out.size() - curStart;
    if (count == 0) return prevStart;  // nothing was written: the band above stays last
    if (curStart - prevStart != count || prevStart == NoBand ||
        out[prevStart].Bottom != out[curStart].Top)
        return curStart;
    for (std::size_t k = 0; k < count; ++k)
        if (out[prevStart + k].Left != out[curStart + k].Left ||
            out[prevStart + k].Right != out[curStart + k].Right)
            return curStart;
    const std::int32_t bottom = out[curStart].Bottom;
    for (std::size_t k = prevStart; k < curStart; ++k) out[k].Bottom = bottom;
    out.resize(curStart);
    return prevStart;
}

// Copies the band [first, last) of r with its rows clipped to [top, bottom).
void CopyBand(std::vector<TRect>& out, TRects r, std::size_t first, std::size_t last,
              std::int32_t top, std::int32_t bottom) {
    for (std::size_t k = first; k < last; ++k) out.push_back({r[k].Left, top, r[k].Right, bottom});
}

enum class TOverlap { Union, Intersect };

// The spans of rows [top, bottom) where band a[ai, aEnd) and band b[bi, bEnd)
// both lie: merged for a union, intersected for an intersection.
void OverlapBands(std::vector<TRect>& out, TOverlap op, TRects a, std::size_t ai, std::size_t aEnd,
                  TRects b, std::size_t bi, std::size_t bEnd, std::int32_t top,
                  std::int32_t bottom) {
    const std::size_t start = out.size();
    if (op == TOverlap::Union) {
        while (ai < aEnd || bi < bEnd) {
            const TRect& r = (bi == bEnd || (ai < aEnd && a[ai].Left <= b[bi].Left)) ? a[ai++]
                                                                                     : b[bi++];
            AddSpan(out, start, r.Left, r.Right, top, bottom);
        }
        return;
    }
    // Pieces of an intersection cannot touch: each ends where one input span
    // ends, and that input's next span starts further right.
    while (ai < aEnd && bi < bEnd) {
        const std::int32_t left = std::max(a[ai].Left, b[bi].Left);
        const std::int32_t right = std::min(a[ai].Right, b[bi].Right);
        if (left < right) out.push_back({left, top, right, bottom});
        if (a[ai].Right < b[bi].Right) ++ai;
        else if (b[bi].Right < a[ai].Right) ++bi;
        else ++ai, ++bi;
    }
}

// Index of the first band of r at or after index from that reaches below y
// (rectangles' bottoms never decrease along the list). Gallops: interleaved
// inputs mostly stop at once, a small shape inside a big region skips far.
std::size_t FirstBandBelow(TRects r, std::size_t from, std::int32_t y) {
    if (from == r.size() || r[from].Bottom > y) return from;
    std::size_t lo = from, step = 1;  // r[lo].Bottom <= y
    while (lo + step < r.size() && r[lo + step].Bottom <= y) {
        lo += step;
        step *= 2;
    }
    const std::size_t hi = std::min(lo + step, r.size());
    return static_cast<std::size_t>(
        std::partition_point(r.begin() + static_cast<std::ptrdiff_t>(lo + 1),
                             r.begin() + static_cast<std::ptrdiff_t>(hi),
                             [y](const TRect& q) { return q.Bottom <= y; }) -
        r.begin());
}

// Start of the band that ends at index end (exclusive).
std::size_t BandStartBefore(const std::vector<TRect>& out, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && out[i - 1].Top == out[end - 1].Top) --i;
    return i;
}

// Appends whole bands r[from, to) as they are. Only the first can merge with
// what was written before: the rest were already merged within r.
void AppendBands(std::vector<TRect>& out, std::size_t& prev, TRects r, std::size_t from,
                 std::size_t to) {
    const std::size_t firstEnd = BandEnd(r, from);
    const std::size_t cur = out.size();
    out.insert(out.end(), r.begin() + static_cast<std::ptrdiff_t>(from),
               r.begin() + static_cast<std::ptrdiff_t>(firstEnd));
    prev = Coalesce(out, prev, cur);
    if (to > firstEnd) {
        out.insert(out.end(), r.begin() + static_cast<std::ptrdiff_t>(firstEnd),
                   r.begin() + static_cast<std::ptrdiff_t>(to));
        prev = BandStartBefore(out, out.size());
    }
}

bool IsBandStart(TRects r, std::size_t i) {
    return i == r.size() || (i > 0 && r[i].Top != r[i - 1].Top);
}

// The band walk: goes down both inputs band by band. Where both have rows,
// OverlapBands decides; where only one has, its spans are copied if keepA /
// keepB asks for it (union keeps both, intersection neither). Whole bands of
// one input that lie above the other's next band are copied in one go:
// they are already merged among themselves, so only the first of them can
// coalesce with what was written before. Both inputs must be non-empty.
std::vector<TRect> Combine(TRects a, TRects b, TOverlap op, bool keepA, bool keepB) {
    std::vector<TRect> out;
    out.reserve(op == TOverlap::Union ? a.size() + b.size() + 8 : std::max(a.size(), b.size()));
    std::size_t prev = NoBand;
    std::size_t ai = 0, bi = 0;
    std::size_t aEnd = BandEnd(a, 0), bEnd = BandEnd(b, 0);
    // Rows above ybot have been written; a band may be partly consumed.
    std::int32_t ybot = std::min(a[0].Top, b[0].Top);

    // Rows where only r has bands, down to the top of the other input's
    // band: the current band clipped, then whole bands in bulk.
    const auto only = [&](TRects r, std::size_t& i, std::size_t& end, std::int32_t until) {
        const std::int32_t top = std::max(r[i].Top, ybot);
        const std::int32_t bottom = std::min(r[i].Bottom, until);
        if (top < bottom) {
            const std::size_t cur = out.size();
            CopyBand(out, r, i, end, top, bottom);
            prev = Coalesce(out, prev, cur);
        }
        if (r[i].Bottom > until) return;  // the band goes on into the overlap
        const std::size_t stop = FirstBandBelow(r, end, until);
        if (stop > end) AppendBands(out, prev, r, end, stop);
        i = stop;
        end = stop < r.size() ? BandEnd(r, stop) : stop;
    };

    while (ai < a.size() && bi < b.size()) {
        const std::int32_t aTop = a[ai].Top;
        const std::int32_t bTop = b[bi].Top;
        std::int32_t ytop;
        if (aTop < bTop) {
            const std::size_t was = ai;
            if (keepA) {
                only(a, ai, aEnd, bTop);
            } else if (a[ai].Bottom <= bTop) {
                // Intersection: skip a's bands above b's band in one search.
                ai = FirstBandBelow(a, aEnd, bTop);
                if (ai < a.size()) aEnd = BandEnd(a, ai);
            }
            if (ai == a.size()) break;
            if (ai != was) continue;  // a new band of a: compare the tops again
            ytop = bTop;
        } else if (bTop < aTop) {
            const std::size_t was = bi;
            if (keepB) {
                only(b, bi, bEnd, aTop);
            } else if (b[bi].Bottom <= aTop) {
                bi = FirstBandBelow(b, bEnd, aTop);
                if (bi < b.size()) bEnd = BandEnd(b, bi);
            }
            if (bi == b.size()) break;
            if (bi != was) continue;
            ytop = aTop;
        } else {
            // Bands that are the same in both inputs (the parts of two
            // frames that drew the same thing) are copied without merging,
            // as many as match, up to a band boundary of both.
            const std::size_t limit = std::min(a.size() - ai, b.size() - bi);
            std::size_t same = 0;
            while (same < limit && a[ai + same] == b[bi + same]) ++same;
            while (same > 0 && !(IsBandStart(a, ai + same) && IsBandStart(b, bi + same))) --same;
            if (same > 0) {
                AppendBands(out, prev, a, ai, ai + same);
                ybot = a[ai + same - 1].Bottom;
                ai += same;
                bi += same;
                if (ai < a.size()) aEnd = BandEnd(a, ai);
                if (bi < b.size()) bEnd = BandEnd(b, bi);
                continue;
            }
            ytop = aTop;
        }
        ybot = std::min(a[ai].Bottom, b[bi].Bottom);
        if (ybot > ytop) {
            const std::size_t cur = out.size();
            OverlapBands(out, op, a, ai, aEnd, b, bi, bEnd, ytop, ybot);
            prev = Coalesce(out, prev, cur);
        }
        if (a[ai].Bottom == ybot) {
            ai = aEnd;
            if (ai < a.size()) aEnd = BandEnd(a, ai);
        }
        if (b[bi].Bottom == ybot) {
            bi = bEnd;
            if (bi < b.size()) bEnd = BandEnd(b, bi);
        }
    }
    // The rest of whichever input goes on below the other: its first band may
    // be partly consumed; the bands after it are copied as they are.
    const auto rest = [&](TRects r, std::size_t i, std::size_t end) {
        const std::size_t cur = out.size();
        CopyBand(out, r, i, end, std::max(r[i].Top, ybot), r[i].Bottom);
        prev = Coalesce(out, prev, cur);
        out.insert(out.end(), r.begin() + static_cast<std::ptrdiff_t>(end), r.end());
    };
    if (ai < a.size() && keepA) rest(a, ai, aEnd);
    if (bi < b.size() && keepB) rest(b, bi, bEnd);
    return out;
}

// The banded form of the union of rects (each non-empty), in one sweep
// down the distinct tops and bottoms: at each the rectangles that start
// there join the active set (kept sorted by Left), those that end leave,
// and the active spans, merged, are the band down to the next one.
std::vector<TRect> Banded(TRects rects) {
    std::vector<TRect> byTop(rects.begin(), rects.end());
    std::sort(byTop.begin(), byTop.end(),
              [](const TRect& a, const TRect& b) { return a.Top < b.Top; });
    std::vector<std::int32_t> ys;
    ys.reserve(2 * byTop.size());
    for (const TRect& r : byTop) {
        ys.push_back(r.Top);
        ys.push_back(r.Bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<TRect> out;
    out.reserve(2 * byTop.size());
    std::vector<TRect> active;
    std::size_t next = 0;
    std::size_t prev = NoBand;
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
        const std::int32_t top = ys[k], bottom = ys[k + 1];
        std::size_t kept = 0;
        for (const TRect& a : active)
            if (a.Bottom > top) active[kept++] = a;
        active.resize(kept);
        for (; next < byTop.size() && byTop[next].Top == top; ++next) {
            std::size_t at = active.size();
            active.push_back(byTop[next]);
            for (; at > 0 && active[at - 1].Left > byTop[next].Left; --at) active[at] = active[at - 1];
            active[at] = byTop[next];
        }
        if (active.empty()) continue;
        const std::size_t cur = out.size();
        for (const TRect& a : active) AddSpan(out, cur, a.Left, a.Right, top, bottom);
        prev = Coalesce(out, prev, cur);
    }
    return out;
}

// Unites the banded rectangles b (bounding box bBox) into many, which holds
// two or more, in place. Only the bands of many that share rows with b
// change: those, with one band more above and below them (for merging), are
// united with b, and the result replaces them. A small shape added to a big
// region (each dot of a dial) touches a few bands instead of copying them
// all. The bands kept on either side are unchanged, and so are their
// neighbours in the slice, so they still differ from them.
void UniteInPlace(std::vector<TRect>& many, TRects b, const TRect& bBox) {
    const TRect* rects = many.data();
    const std::size_t n = many.size();
    const std::int32_t top = bBox.Top, bottom = bBox.Bottom;
    std::size_t first = static_cast<std::size_t>(
        std::partition_point(rects, rects + n, [top](const TRect& q) { return q.Bottom <= top; }) -
        rects);
    if (first > 0) first = BandStartBefore(many, first);
    std::size_t last = static_cast<std::size_t>(
        std::partition_point(rects + first, rects + n,
                             [bottom](const TRect& q) { return q.Top < bottom; }) -
        rects);
    if (last < n) last = BandEnd(many, last);
    if (first == 0 && last == n) {
        many = Combine(many, b, TOverlap::Union, true, true);
        return;
    }
    const std::vector<TRect> merged =
        Combine(TRects(rects + first, last - first), b, TOverlap::Union, true, true);
    const std::size_t oldCount = last - first;
    const auto at = many.begin() + static_cast<std::ptrdiff_t>(first);
    if (merged.size() > oldCount)
        many.insert(at + static_cast<std::ptrdiff_t>(oldCount), merged.size() - oldCount, TRect{});
    else if (merged.size() < oldCount)
        many.erase(at + static_cast<std::ptrdiff_t>(merged.size()),
                   at + static_cast<std::ptrdiff_t>(oldCount));
    std::copy(merged.begin(), merged.end(), many.begin() + static_cast<std::ptrdiff_t>(first));
}

// Deferred rectangles are settled at the latest when this many wait;
// deferred regions when this many, or this many rectangles of them, wait.
constexpr std::size_t MaxPending = 1024;
constexpr std::size_t MaxParts = 8;
constexpr std::size_t MaxPendingBands = 1 << 16;

// The union of several banded lists (each non-empty) in one walk down all of
// them: from each row boundary of any input to the next, the spans of the
// bands that cover it, merged, make one band.
std::vector<TRect> UniteAll(std::span<const TRects> inputs) {
    struct TCursor {
        TRects R;
        std::size_t I, End;  // the current band
    };
    std::vector<TCursor> cursors;
    cursors.reserve(inputs.size());
    std::size_t total = 0;
    std::int32_t y = inputs[0][0].Top;
    for (const TRects r : inputs) {
        cursors.push_back({r, 0, BandEnd(r, 0)});
        total += r.size();
        y = std::min(y, r[0].Top);
    }
    std::vector<TRect> out;
    out.reserve(total);
    std::vector<TRect> spans;
    std::size_t prev = NoBand;
    for (;;) {
        std::int32_t bottom = 0;
        bool live = false;
        spans.clear();
        std::size_t bands = 0;
        for (const TCursor& c : cursors) {
            if (c.I == c.R.size()) continue;
            const TRect& f = c.R[c.I];
            const std::int32_t until = f.Top <= y ? f.Bottom : f.Top;
            bottom = live ? std::min(bottom, until) : until;
            live = true;
            if (f.Top > y) continue;
            spans.insert(spans.end(), c.R.begin() + static_cast<std::ptrdiff_t>(c.I),
                         c.R.begin() + static_cast<std::ptrdiff_t>(c.End));
            ++bands;
        }
        if (!live) break;
        if (!spans.empty()) {
            if (bands > 1)  // a few spans, each band's already in order
                for (std::size_t k = 1; k < spans.size(); ++k) {
                    const TRect s = spans[k];
                    std::size_t at = k;
                    for (; at > 0 && spans[at - 1].Left > s.Left; --at) spans[at] = spans[at - 1];
                    spans[at] = s;
                }
            const std::size_t cur = out.size();
            for (const TRect& s : spans) AddSpan(out, cur, s.Left, s.Right, y, bottom);
            prev = Coalesce(out, prev, cur);
        }
        for (TCursor& c : cursors)
            if (c.I < c.R.size() && c.R[c.I].Bottom == bottom && c.R[c.I].Top <= y) {
                c.I = c.End;
                if (c.I < c.R.size()) c.End = BandEnd(c.R, c.I);
            }
        y = bottom;
    }
    return out;
}

std::atomic<std::uint64_t> StampCounter{1};

// ---- polygon scan conversion ----

// One non-horizontal edge, oriented downwards, with its crossing of the
// current row's centre line y + 1/2 kept exactly as
//   x + 1/2 = X0 + 1/2 + (Q + R / Den),  0 <= R < Den,  Den = 2 * dy,
// that is u = x - 1/2 = X0 + Q + R / Den.
struct TEdge {
    std::int64_t X0, Y0, Y1;  // top x, first row, end row (rows Y0 <= y < Y1)
    std::int64_t Dx, Dy;
    std::int64_t Q = 0, R = 0, Den = 0;
    std::int64_t StepQ = 0, StepR = 0;  // 2 * Dx = StepQ * Den + StepR
    std::int64_t FirstRow = 0, EndRow = 0;  // clipped to the limit
};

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
        std::size_t at = count++;
        for (; at > 0 && ends[at - 1] > e.EndRow; --at) ends[at] = ends[at - 1];
        ends[at] = e.EndRow;
    }
    return true;
}

// The scan of FromPolygon for outlines whose rows cross at most two edges
// (AtMostTwoPerRow): one span a row between the two crossings, no sort.
// A row's span joins the one above when they are the same, as bands merge.
std::vector<TRect> ScanTwoCrossings(std::vector<TEdge>& edges, std::int64_t limit) {
    std::vector<TRect> out;
    std::int64_t lastRow = edges[0].EndRow;
    for (const TEdge& e : edges) lastRow = std::max(lastRow, e.EndRow);
    out.reserve(static_cast<std::size_t>(lastRow - edges[0].FirstRow));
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
        if (a != nullptr && b != nullptr) {
            const std::int64_t ka = CrossingKey(*a), kb = CrossingKey(*b);
            const std::int64_t lo = std::min(ka, kb), hi = std::max(ka, kb);
            const std::int64_t left = std::max((lo >> 1) + 1, -limit);
            const std::int64_t right = std::min(((hi - 1) >> 1) + 1, limit);
            if (left < right) {
                const auto row = static_cast<std::int32_t>(y);
                const auto l = static_cast<std::int32_t>(left);
                const auto r = static_cast<std::int32_t>(right);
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
    return out;
}

}  // namespace

// ---- construction ----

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
        Many = other.Many;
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

// Scan conversion by pixel centres. Row y samples the line y + 1/2, which
// never meets a vertex (vertices are whole numbers), so every edge it crosses
// is crossed once, away from its ends, and the crossings pair up by the
// even-odd rule: pixels whose centres lie strictly between crossing 2k and
// crossing 2k + 1 are inside. A centre exactly on a crossing is outside.
// Because the rule asks only "is the centre strictly inside", it reads the
// same with x and y exchanged, so the columns form is the exact transpose.
// Crossings are exact rationals (64-bit with a split product: coordinates may
// span the whole 32-bit range). Rows and columns outside [-PolygonLimit,
// PolygonLimit) are not produced, which bounds the work for huge polygons.
TRegion TRegion::FromPolygon(const TPoint* points, std::int32_t count) {
    TRegion region;
    if (points == nullptr || count < 3) return region;
    const std::int64_t limit = PolygonLimit;

    std::vector<TEdge> edges;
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
    if (edges.size() < 2) return region;
    std::sort(edges.begin(), edges.end(),
              [](const TEdge& a, const TEdge& b) { return a.FirstRow < b.FirstRow; });
    if (AtMostTwoPerRow(edges)) {
        region.Assign(ScanTwoCrossings(edges, limit));
        return region;
    }

    std::vector<TRect> out;
    std::int64_t lastRow = edges[0].EndRow;
    for (const TEdge& e : edges) lastRow = std::max(lastRow, e.EndRow);
    out.reserve(static_cast<std::size_t>(lastRow - edges[0].FirstRow));  // a span a row, mostly
    std::vector<TEdge*> active;
    std::vector<std::int64_t> keys;
    std::size_t next = 0;  // first edge not yet active
    std::size_t prev = NoBand;
    std::int64_t y = edges[0].FirstRow;
    while (next < edges.size() || !active.empty()) {
        if (active.empty()) y = edges[next].FirstRow;  // skip rows that no edge crosses
        while (next < edges.size() && edges[next].FirstRow == y) {
            StartEdge(edges[next], y);
            active.push_back(&edges[next++]);
        }
        // Insertion sort: a row crosses few edges, mostly in last row's order.
        keys.clear();
        for (const TEdge* e : active) {
            const std::int64_t key = CrossingKey(*e);
            std::size_t k = keys.size();
            keys.push_back(key);
            for (; k > 0 && keys[k - 1] > key; --k) keys[k] = keys[k - 1];
            keys[k] = key;
        }

        const std::size_t cur = out.size();
        const auto row = static_cast<std::int32_t>(y);
        for (std::size_t k = 0; k + 1 < keys.size(); k += 2) {
            // First centre right of crossing 2k, last centre left of 2k + 1.
            const std::int64_t first = (keys[k] >> 1) + 1;
            const std::int64_t last = (keys[k + 1] - 1) >> 1;
            const std::int64_t left = std::max(first, -limit);
            const std::int64_t right = std::min(last + 1, limit);
            if (left < right)
                AddSpan(out, cur, static_cast<std::int32_t>(left), static_cast<std::int32_t>(right),
                        row, row + 1);
        }
        prev = Coalesce(out, prev, cur);

        ++y;
        std::size_t kept = 0;
        for (TEdge* e : active)
            if (e->EndRow > y) {
                StepEdge(*e);
                active[kept++] = e;
            }
        active.resize(kept);
    }
    region.Assign(std::move(out));
    return region;
}

// ---- operations ----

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

std::span<const TRect> TRegion::Rects() const {
    Settle();
    if (!Many.empty()) return Many;
    if (IsEmpty()) return {};
    return {&Extents, 1};
}

std::vector<TRect> TRegion::JoinedRects() const {
    const std::span<const TRect> banded = Rects();
    std::vector<TRect> joined;
    joined.reserve(banded.size());
    // The previous band's rectangles and this one's, as indexes into joined,
    // left to right.
    std::vector<std::size_t> above, current;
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
    return joined;
}

void TRegion::Settle() const {
    if (!PartEnds.empty()) {
        // Only deferred shapes (Many is empty): the rectangles' bands and
        // every deferred region, united in one walk.
        std::vector<TRect> rects;
        if (!Pending.empty()) rects = Banded(Pending);
        std::vector<TRects> parts;
        parts.reserve(PartEnds.size() + 1);
        if (!rects.empty()) parts.emplace_back(rects);
        std::size_t from = 0;
        for (const std::size_t end : PartEnds) {
            parts.emplace_back(PendingBands.data() + from, end - from);
            from = end;
        }
        std::vector<TRect> all = UniteAll(parts);
        Pending.clear();
        PendingBands.clear();
        PartEnds.clear();
        if (all.size() > 1) Many = std::move(all);
        assert(Valid());
        return;
    }
    if (Pending.empty()) return;
    // Many empty: the region's first rectangle went to Pending with the rest.
    std::vector<TRect> bands = Banded(Pending);
    Pending.clear();
    if (Many.empty()) {
        if (bands.size() > 1) Many = std::move(bands);
    } else {
        TRect bBox = bands.front();
        for (const TRect& r : bands) bBox = BoundingBox(bBox, r);
        UniteInPlace(Many, bands, bBox);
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
        Many = std::move(rects);
    } else {
        Extents = {rects.front().Left, rects.front().Top, rects.front().Right,
                   rects.back().Bottom};
        for (const TRect& r : rects) {
            Extents.Left = std::min(Extents.Left, r.Left);
            Extents.Right = std::max(Extents.Right, r.Right);
        }
        Many = std::move(rects);
    }
    Touch();
    assert(Valid());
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
    if (Many.empty()) {
        Assign(Combine(Rects(), other.Rects(), TOverlap::Union, true, true), &box);
        return;
    }
    UniteInPlace(Many, other.Rects(), other.Extents);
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
        *this = TRegion();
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
    Assign(Combine(Rects(), other.Rects(), TOverlap::Intersect, false, false));
}

// ---- union of many, kept ----

namespace {

// A hash of the region's rectangles, in two independent lanes so the
// multiplications overlap.
std::uint64_t HashOf(const TRegion& region) {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull;
    for (const TRect& r : region.Rects()) {
        a = (a ^ (std::uint64_t(std::uint32_t(r.Left)) << 32 | std::uint32_t(r.Top))) * K;
        b = (b ^ (std::uint64_t(std::uint32_t(r.Right)) << 32 | std::uint32_t(r.Bottom))) * K;
    }
    return (a ^ (b >> 29)) * K ^ (b ^ (a >> 31));
}

}  // namespace

TRegionUnion::TRegionUnion(std::size_t count) : Inputs(count) {}

// The entry that holds region's content, made when none does yet; its
// users count one more.
std::size_t TRegionUnion::Acquire(const TRegion& region) {
    const std::uint64_t hash = HashOf(region);
    for (std::size_t q = Head; q < Queue.size(); ++q) {
        TEntry& e = Entries[Queue[q]];
        if (e.Hash == hash && e.Region == region) {
            ++e.Users;
            return Queue[q];
        }
    }
    std::size_t id;
    if (Free.empty()) {
        id = Entries.size();
        Entries.emplace_back();
    } else {
        id = Free.back();
        Free.pop_back();
    }
    TEntry& e = Entries[id];
    e.Region = region;
    e.Hash = hash;
    e.Users = 1;
    Queue.push_back(id);
    return id;
}

// Every live entry goes to the older part, its suffix unions made anew.
void TRegionUnion::Rebuild() {
    std::size_t kept = 0;
    for (std::size_t q = Head; q < Queue.size(); ++q) {
        const std::size_t id = Queue[q];
        if (Entries[id].Users > 0) Queue[kept++] = id;
        else {
            Entries[id].Region = TRegion();
            Free.push_back(id);
        }
    }
    Queue.resize(kept);
    Head = 0;
    Split = kept;
    Suffix.resize(kept);
    for (std::size_t j = kept; j-- > 0;) {
        Suffix[j] = Entries[Queue[j]].Region;
        if (j + 1 < kept) Suffix[j].Union(Suffix[j + 1]);
    }
    Newer = TRegion();
}

const TRegion& TRegionUnion::Of(std::span<const TRegion* const> inputs) {
    if (inputs.size() > Inputs.size()) Inputs.resize(inputs.size());
    const std::size_t arrived = Queue.size();  // entries made from here on are new
    for (std::size_t i = 0; i < Inputs.size(); ++i) {
        const TRegion* input = i < inputs.size() ? inputs[i] : nullptr;
        TInput& in = Inputs[i];
        const std::uint64_t stamp = input == nullptr ? 0 : input->Stamp;
        if (stamp == in.Stamp) continue;
        in.Stamp = stamp;
        if (in.Entry != None && input != nullptr && Entries[in.Entry].Region == *input) continue;
        // An entry left with no users stays findable until the end of the
        // call: another input may have taken its content.
        if (in.Entry != None) --Entries[in.Entry].Users;
        in.Entry = input == nullptr || input->IsEmpty() ? None : Acquire(*input);
    }
    bool left = false;  // a content no input holds any more
    for (std::size_t q = Head; q < arrived && !left; ++q) left = Entries[Queue[q]].Users == 0;
    // The same distinct contents as last time: the same union.
    if (Built && !left && Queue.size() == arrived) return Result;

    // The oldest entries that lost their last user leave the older part;
    // any other that did forces a rebuild.
    bool rebuild = !Built;
    while (Head < Split && Entries[Queue[Head]].Users == 0) {
        Entries[Queue[Head]].Region = TRegion();
        Free.push_back(Queue[Head]);
        Suffix[Head] = TRegion();
        ++Head;
    }
    for (std::size_t q = Head; q < Queue.size() && !rebuild; ++q)
        rebuild = Entries[Queue[q]].Users == 0;
    if (rebuild || Head == Split) {
        // Nothing is left of the older part: the newer one becomes it.
        if (rebuild || Queue.size() > Split) Rebuild();
    } else {
        for (std::size_t q = arrived; q < Queue.size(); ++q) Newer.Union(Entries[Queue[q]].Region);
    }
    Built = true;
    if (Head < Split) {
        Result = Suffix[Head];
        Result.Union(Newer);
    } else {
        Result = Newer;
    }
    return Result;
}

namespace {

// The banded part (Many) against the invariants listed at the top of this
// file; box becomes its bounding box.
bool ValidBands(const std::vector<TRect>& many, TRect& box) {
    if (many.size() < 2) return false;
    box = {many[0].Left, many[0].Top, many[0].Right, many.back().Bottom};
    std::size_t prevStart = NoBand;
    for (std::size_t i = 0; i < many.size();) {
        const std::size_t end = BandEnd(many, i);
        for (std::size_t k = i; k < end; ++k) {
            const TRect& r = many[k];
            if (r.Left >= r.Right || r.Top >= r.Bottom || r.Bottom != many[i].Bottom) return false;
            if (k > i && many[k - 1].Right >= r.Left) return false;
            box.Left = std::min(box.Left, r.Left);
            box.Right = std::max(box.Right, r.Right);
        }
        if (prevStart != NoBand) {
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
