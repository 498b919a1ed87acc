#include "RegionDifference.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace lumenface {
namespace {

using TRects = std::span<const TRect>;

// One input's bands, walked down: the current band [Top, Bottom) and its
// spans, or none where the input has no rows.
struct TBands {
    TRects R;
    std::size_t I = 0, End = 0;

    explicit TBands(TRects r) : R(r) { MoveTo(0); }
    bool Done() const { return I == R.size(); }
    void MoveTo(std::size_t i) {
        I = i;
        End = i;
        while (End < R.size() && R[End].Top == R[i].Top) ++End;
    }
    // The spans covering row y (none when the current band starts below).
    TRects At(std::int32_t y) const {
        if (Done() || R[I].Top > y) return {};
        return R.subspan(I, End - I);
    }
    // The next row at or below y where what At gives may change.
    std::int32_t NextChange(std::int32_t y) const {
        if (Done()) return INT32_MAX;
        return R[I].Top > y ? R[I].Top : R[I].Bottom;
    }
    void PassRow(std::int32_t y) {
        if (!Done() && R[I].Bottom <= y) MoveTo(End);
    }
};

// The spans in exactly one of two sorted lists of disjoint spans, for the
// rows [top, bottom): every span end toggles one list's side; the output
// runs where exactly one side is in.
void XorSpans(TRects a, TRects b, std::int32_t top, std::int32_t bottom, std::vector<TRect>& out) {
    std::size_t i = 0, j = 0;  // endpoints: 2 per span, Left then Right
    const auto at = [](TRects r, std::size_t k) { return k % 2 == 0 ? r[k / 2].Left : r[k / 2].Right; };
    const std::size_t na = 2 * a.size(), nb = 2 * b.size();
    bool inA = false, inB = false;
    std::int32_t from = 0;
    while (i < na || j < nb) {
        const std::int32_t x = std::min(i < na ? at(a, i) : INT32_MAX, j < nb ? at(b, j) : INT32_MAX);
        const bool was = inA != inB;
        if (i < na && at(a, i) == x) inA = !inA, ++i;
        if (j < nb && at(b, j) == x) inB = !inB, ++j;
        const bool is = inA != inB;
        if (is && !was) from = x;
        if (was && !is && from < x) out.push_back({from, top, x, bottom});
    }
}

}  // namespace

void DifferenceRects(const TRegion& a, const TRegion& b, std::vector<TRect>& out) {
    out.clear();
    TBands x(a.IsEmpty() ? TRects{} : a.Rects());
    TBands y(b.IsEmpty() ? TRects{} : b.Rects());
    if (x.Done() && y.Done()) return;
    std::int32_t row = std::min(x.Done() ? INT32_MAX : x.R[0].Top, y.Done() ? INT32_MAX : y.R[0].Top);
    while (!x.Done() || !y.Done()) {
        const std::int32_t next = std::min(x.NextChange(row), y.NextChange(row));
        XorSpans(x.At(row), y.At(row), row, next, out);
        row = next;
        x.PassRow(row);
        y.PassRow(row);
    }
}

}  // namespace lumenface
