// The algebra of banded rectangle lists, the storage of TRegion (Region.cpp
// lists the invariants of the form): union and intersection of two lists,
// the banded form of loose rectangles, and the union of several lists in
// one walk. Used by the region type and its polygon scan only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Types.h"

namespace lumenface::bands {

using TRects = std::span<const TRect>;
// "No band written yet", as the start of the band above the first.
constexpr std::size_t NoBand = static_cast<std::size_t>(-1);

// Index one past the band that starts at i.
inline std::size_t BandEnd(TRects r, std::size_t i) {
    const std::int32_t top = r[i].Top;
    while (++i < r.size() && r[i].Top == top) {
    }
    return i;
}

// Adds the span [left, right) to the band being written (which starts at
// bandStart), merging it into the band's last span when they touch or overlap.
// Spans must arrive in order of Left.
inline void AddSpan(std::vector<TRect>& out, std::size_t bandStart, std::int32_t left,
                    std::int32_t right, std::int32_t top, std::int32_t bottom) {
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

// Makes room for n, and half as much again when it must grow: a list reused
// frame after frame stops growing once it has held about the largest.
template <typename T>
void Room(std::vector<T>& v, std::size_t n) {
    if (n > v.capacity()) v.reserve(n + n / 2);
}

// Swaps the list just built into place; the list given up becomes the next
// one to build in. The two take turns, so the one given up is made as large
// as the other whenever it is smaller: the pair grows together, once, when
// a result holds more than any before, instead of each in turn on later
// frames.
template <typename T>
void SwapIn(std::vector<T>& into, std::vector<T>& built) {
    into.swap(built);
    if (built.capacity() < into.capacity()) built.reserve(into.capacity());
}

// One input of a band walk: its rectangles and the band that starts at I
// and ends at End.
struct TBandCursor {
    TRects R;
    std::size_t I = 0, End = 0;

    TBandCursor(TRects r, std::size_t i) : R(r) { MoveTo(i); }
    bool Done() const { return I == R.size(); }
    // The current band's first rectangle: its Top and Bottom are the band's.
    const TRect& Band() const { return R[I]; }
    void MoveTo(std::size_t i) {
        I = i;
        End = i < R.size() ? BandEnd(R, i) : i;
    }
    void Next() { MoveTo(End); }
};

// The lists the walks below work in, kept by their caller from call to call
// so that they allocate only when they grow past anything held before.
struct TBandScratch {
    std::vector<TRect> ByTop;  // Banded
    std::vector<std::int32_t> Ys;
    std::vector<TRect> Active;
    std::vector<TBandCursor> Cursors;  // UniteAll
    std::vector<TRect> Spans;
    std::vector<TRect> Merged;  // UniteInPlace
};

enum class TOverlap { Union, Intersect, Difference };

// The band walk of two non-empty banded lists: where both have rows, the
// spans are merged (Union), intersected (Intersect) or the pixels in just
// one kept (Difference); where only one has, its spans are kept when keepA /
// keepB asks for it (a union and a difference keep both, an intersection
// neither). Into out (cleared first), which must not be either input's
// storage.
void Combine(TRects a, TRects b, TOverlap op, bool keepA, bool keepB, std::vector<TRect>& out);

// The banded form of the union of rects, each non-empty, in any order, into
// out (cleared first; not rects' storage).
void Banded(TRects rects, TBandScratch& scratch, std::vector<TRect>& out);

// Unites the banded list b (bounding box bBox) into many, which holds two or
// more rectangles, in place.
void UniteInPlace(std::vector<TRect>& many, TRects b, const TRect& bBox, TBandScratch& scratch);

// The union of several banded lists, each non-empty, in one walk, into out
// (cleared first; not any input's storage).
void UniteAll(std::span<const TRects> inputs, TBandScratch& scratch, std::vector<TRect>& out);

}  // namespace lumenface::bands
