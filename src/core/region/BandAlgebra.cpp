// Union, intersection and difference of banded rectangle lists.
//
// Plain rule: the result is the banded form of the union (intersection,
// difference) of the inputs' pixel sets, and the banded form of a pixel set
// is unique: the same pixels give the same rectangles however they were
// reached. Held there by tests/core/region/RegionTest.cpp, which unites and
// intersects random shapes and compares every result with a bitmap model,
// and checks the banded form of every read-back, and by
// tests/core/region/RegionDifferenceTest.cpp for the difference.
//
// The three share one band walk (Combine), which takes the
// overlapping part of two bands through an operation-specific step and
// copies the parts where only one input has a band when asked to; every band
// written is merged with the one above it when they match (Coalesce). The
// shortcuts of the walk (whole bands copied in bulk, bands the inputs share
// copied without merging, galloping past bands that cannot meet) write what
// the walk band by band would: bands already in banded form need no merging
// among themselves.
#include "BandAlgebra.h"

#include <algorithm>
#include <cstdint>

#include "InsertionSort.h"

namespace lumenface::bands {
namespace {

bool ByLeft(const TRect& a, const TRect& b) { return a.Left < b.Left; }

// Copies the band [first, last) of r with its rows clipped to [top, bottom).
void CopyBand(std::vector<TRect>& out, TRects r, std::size_t first, std::size_t last,
              std::int32_t top, std::int32_t bottom) {
    for (std::size_t k = first; k < last; ++k) out.push_back({r[k].Left, top, r[k].Right, bottom});
}

// The spans in just one of two bands: every span end toggles its band's
// side, and a piece runs where exactly one side is in. Pieces cannot touch:
// where one ends, nothing starts.
void DifferenceOfBands(std::vector<TRect>& out, const TBandCursor& a, const TBandCursor& b,
                       std::int32_t top, std::int32_t bottom) {
    std::size_t i = 2 * a.I, j = 2 * b.I;  // span ends: two per span, Left then Right
    const std::size_t iEnd = 2 * a.End, jEnd = 2 * b.End;
    const auto at = [](TRects r, std::size_t k) { return k % 2 == 0 ? r[k / 2].Left : r[k / 2].Right; };
    bool inA = false, inB = false;
    std::int32_t from = 0;
    while (i < iEnd || j < jEnd) {
        const std::int32_t x = std::min(i < iEnd ? at(a.R, i) : INT32_MAX, j < jEnd ? at(b.R, j) : INT32_MAX);
        const bool was = inA != inB;
        if (i < iEnd && at(a.R, i) == x) inA = !inA, ++i;
        if (j < jEnd && at(b.R, j) == x) inB = !inB, ++j;
        const bool is = inA != inB;
        if (is && !was) from = x;
        if (was && !is) out.push_back({from, top, x, bottom});
    }
}

// The spans of rows [top, bottom) where the current bands of a and b both
// lie: merged for a union, intersected for an intersection, the pixels in
// just one for a difference.
void OverlapBands(std::vector<TRect>& out, TOverlap op, const TBandCursor& a,
                  const TBandCursor& b, std::int32_t top, std::int32_t bottom) {
    std::size_t ai = a.I, bi = b.I;
    const std::size_t aEnd = a.End, bEnd = b.End;
    const std::size_t start = out.size();
    if (op == TOverlap::Difference) {
        DifferenceOfBands(out, a, b, top, bottom);
        return;
    }
    if (op == TOverlap::Union) {
        while (ai < aEnd || bi < bEnd) {
            const TRect& r = (bi == bEnd || (ai < aEnd && a.R[ai].Left <= b.R[bi].Left))
                                 ? a.R[ai++]
                                 : b.R[bi++];
            AddSpan(out, start, r.Left, r.Right, top, bottom);
        }
        return;
    }
    // Pieces of an intersection cannot touch: each ends where one input span
    // ends, and that input's next span starts further right.
    while (ai < aEnd && bi < bEnd) {
        const std::int32_t left = std::max(a.R[ai].Left, b.R[bi].Left);
        const std::int32_t right = std::min(a.R[ai].Right, b.R[bi].Right);
        if (left < right) out.push_back({left, top, right, bottom});
        if (a.R[ai].Right < b.R[bi].Right) ++ai;
        else if (b.R[bi].Right < a.R[ai].Right) ++bi;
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
std::size_t BandStartBefore(TRects out, std::size_t end) {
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

// The walk of Combine: goes down both inputs band by band. Rows above YBot
// have been written; the current band of either input may be partly
// consumed.
class TBandWalk {
public:
    TBandWalk(TRects a, TRects b, TOverlap op, bool keepA, bool keepB, std::vector<TRect>& out)
        : A(a, 0), B(b, 0), Op(op), KeepA(keepA), KeepB(keepB), Out(out),
          YBot(std::min(a[0].Top, b[0].Top)) {
        Out.clear();
        Room(Out, op == TOverlap::Intersect ? std::max(a.size(), b.size()) : a.size() + b.size() + 8);
    }

    void Run() {
        while (!A.Done() && !B.Done()) {
            const std::int32_t aTop = A.Band().Top;
            const std::int32_t bTop = B.Band().Top;
            if (aTop != bTop) {
                // Rows where only the upper input has bands.
                const bool aUpper = aTop < bTop;
                const TStep step = Upper(aUpper ? A : B, aUpper ? KeepA : KeepB,
                                         std::max(aTop, bTop));
                if (step == TStep::Stop) break;
                if (step == TStep::Again) continue;
            } else if (Op != TOverlap::Difference && CopySame()) {
                continue;
            }
            Overlap(std::max(aTop, bTop));
        }
        // The rest of whichever input goes on below the other.
        if (!A.Done() && KeepA) Rest(A);
        if (!B.Done() && KeepB) Rest(B);
    }

private:
    enum class TStep { Stop, Again, Overlap };

    TBandCursor A, B;
    const TOverlap Op;
    const bool KeepA, KeepB;
    std::vector<TRect>& Out;
    std::size_t Prev = NoBand;  // where the last band written starts
    std::int32_t YBot;

    // Copies the rows [top, bottom) of r's current band and merges them
    // with the band above.
    void CopyClipped(const TBandCursor& r, std::int32_t top, std::int32_t bottom) {
        const std::size_t cur = Out.size();
        CopyBand(Out, r.R, r.I, r.End, top, bottom);
        Prev = Coalesce(Out, Prev, cur);
    }

    // The upper input u, whose band starts above until (the other's top):
    // kept, its rows down to until (its current band clipped, then whole
    // bands in bulk); not kept, its bands above until skipped in one search.
    // Again when u moved to a new band (the tops are compared anew), Stop
    // when u has ended, Overlap when u's band goes on into the other's.
    TStep Upper(TBandCursor& u, bool keep, std::int32_t until) {
        const std::size_t was = u.I;
        if (keep) {
            const std::int32_t top = std::max(u.Band().Top, YBot);
            const std::int32_t bottom = std::min(u.Band().Bottom, until);
            if (top < bottom) CopyClipped(u, top, bottom);
            if (u.Band().Bottom <= until) {
                const std::size_t stop = FirstBandBelow(u.R, u.End, until);
                if (stop > u.End) AppendBands(Out, Prev, u.R, u.End, stop);
                u.MoveTo(stop);
            }
        } else if (u.Band().Bottom <= until) {
            u.MoveTo(FirstBandBelow(u.R, u.End, until));
        }
        if (u.Done()) return TStep::Stop;
        return u.I != was ? TStep::Again : TStep::Overlap;
    }

    // Bands that are the same in both inputs (the parts of two frames that
    // drew the same thing), copied without merging, as many as match, up to
    // a band boundary of both. False when there are none.
    bool CopySame() {
        const std::size_t limit = std::min(A.R.size() - A.I, B.R.size() - B.I);
        std::size_t same = 0;
        while (same < limit && A.R[A.I + same] == B.R[B.I + same]) ++same;
        while (same > 0 && !(IsBandStart(A.R, A.I + same) && IsBandStart(B.R, B.I + same))) --same;
        if (same == 0) return false;
        AppendBands(Out, Prev, A.R, A.I, A.I + same);
        YBot = A.R[A.I + same - 1].Bottom;
        A.MoveTo(A.I + same);
        B.MoveTo(B.I + same);
        return true;
    }

    // The rows from ytop where both inputs have bands, down to the first
    // bottom; the band that ends there is left.
    void Overlap(std::int32_t ytop) {
        YBot = std::min(A.Band().Bottom, B.Band().Bottom);
        if (YBot > ytop) {
            const std::size_t cur = Out.size();
            OverlapBands(Out, Op, A, B, ytop, YBot);
            Prev = Coalesce(Out, Prev, cur);
        }
        if (A.Band().Bottom == YBot) A.Next();
        if (B.Band().Bottom == YBot) B.Next();
    }

    // r's first band may be partly consumed; the bands after it are copied
    // as they are.
    void Rest(const TBandCursor& r) {
        CopyClipped(r, std::max(r.Band().Top, YBot), r.Band().Bottom);
        Out.insert(Out.end(), r.R.begin() + static_cast<std::ptrdiff_t>(r.End), r.R.end());
    }
};

}  // namespace

void Combine(TRects a, TRects b, TOverlap op, bool keepA, bool keepB, std::vector<TRect>& out) {
    TBandWalk(a, b, op, keepA, keepB, out).Run();
}

// One sweep down the distinct tops and bottoms: at each the rectangles that
// start there join the active set (kept sorted by Left), those that end
// leave, and the active spans, merged, are the band down to the next one.
void Banded(TRects rects, TBandScratch& scratch, std::vector<TRect>& out) {
    std::vector<TRect>& byTop = scratch.ByTop;
    byTop.assign(rects.begin(), rects.end());
    std::sort(byTop.begin(), byTop.end(),
              [](const TRect& a, const TRect& b) { return a.Top < b.Top; });
    std::vector<std::int32_t>& ys = scratch.Ys;
    ys.clear();
    Room(ys, 2 * byTop.size());
    for (const TRect& r : byTop) {
        ys.push_back(r.Top);
        ys.push_back(r.Bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    out.clear();
    Room(out, 2 * byTop.size());
    std::vector<TRect>& active = scratch.Active;
    active.clear();
    std::size_t next = 0;
    std::size_t prev = NoBand;
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
        const std::int32_t top = ys[k], bottom = ys[k + 1];
        std::size_t kept = 0;
        for (const TRect& a : active)
            if (a.Bottom > top) active[kept++] = a;
        active.resize(kept);
        for (; next < byTop.size() && byTop[next].Top == top; ++next) active.push_back(byTop[next]);
        if (active.size() > kept) InsertionSort(active.begin(), active.end(), ByLeft);
        if (active.empty()) continue;
        const std::size_t cur = out.size();
        for (const TRect& a : active) AddSpan(out, cur, a.Left, a.Right, top, bottom);
        prev = Coalesce(out, prev, cur);
    }
}

// Only the bands of many that share rows with b change: those, with one
// band more above and below them (for merging), are united with b, and the
// result replaces them. A small shape added to a big region (each dot of a
// dial) touches a few bands instead of copying them all. The bands kept on
// either side are unchanged, and so are their neighbours in the slice, so
// they still differ from them.
void UniteInPlace(std::vector<TRect>& many, TRects b, const TRect& bBox, TBandScratch& scratch) {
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
    std::vector<TRect>& merged = scratch.Merged;
    if (first == 0 && last == n) {
        Combine(many, b, TOverlap::Union, true, true, merged);
        SwapIn(many, merged);  // many's old storage is kept for the next merge
        return;
    }
    Combine(TRects(rects + first, last - first), b, TOverlap::Union, true, true, merged);
    const std::size_t oldCount = last - first;
    const auto at = many.begin() + static_cast<std::ptrdiff_t>(first);
    if (merged.size() > oldCount)
        many.insert(at + static_cast<std::ptrdiff_t>(oldCount), merged.size() - oldCount, TRect{});
    else if (merged.size() < oldCount)
        many.erase(at + static_cast<std::ptrdiff_t>(merged.size()),
                   at + static_cast<std::ptrdiff_t>(oldCount));
    std::copy(merged.begin(), merged.end(), many.begin() + static_cast<std::ptrdiff_t>(first));
}

// From each row boundary of any input to the next, the spans of the bands
// that cover it, merged, make one band.
void UniteAll(std::span<const TRects> inputs, TBandScratch& scratch, std::vector<TRect>& out) {
    std::vector<TBandCursor>& cursors = scratch.Cursors;
    cursors.clear();
    Room(cursors, inputs.size());
    std::size_t total = 0;
    std::int32_t y = inputs[0][0].Top;
    for (const TRects r : inputs) {
        cursors.emplace_back(r, 0);
        total += r.size();
        y = std::min(y, r[0].Top);
    }
    out.clear();
    Room(out, total);
    std::vector<TRect>& spans = scratch.Spans;
    std::size_t prev = NoBand;
    for (;;) {
        std::int32_t bottom = 0;
        bool live = false;
        spans.clear();
        std::size_t bands = 0;
        for (const TBandCursor& c : cursors) {
            if (c.Done()) continue;
            const TRect& f = c.Band();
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
            // A few spans, each band's already in order.
            if (bands > 1) InsertionSort(spans.begin(), spans.end(), ByLeft);
            const std::size_t cur = out.size();
            for (const TRect& s : spans) AddSpan(out, cur, s.Left, s.Right, y, bottom);
            prev = Coalesce(out, prev, cur);
        }
        for (TBandCursor& c : cursors)
            if (!c.Done() && c.Band().Bottom == bottom && c.Band().Top <= y) c.Next();
        y = bottom;
    }
}

}  // namespace lumenface::bands
