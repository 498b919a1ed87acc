// Scan conversion of a polygon to the banded rectangles of TRegion.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Types.h"

namespace lumenface {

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

// A scan kept with the polygon it was made from: a face records the same
// few boxes frame after frame, and most of them have not moved.
struct TScanMemo {
    static constexpr std::int32_t MaxPoints = 8;
    std::array<TPoint, MaxPoints> Points{};
    std::int32_t Count = 0;  // 0 while it holds none
    std::int32_t Limit = 0;
    std::vector<TRect> Rects;
};

// The lists a scan works in, kept by its caller from scan to scan, and the
// last scans of small polygons.
struct TScanScratch {
    std::vector<TEdge> Edges;
    std::vector<TEdge*> Active;
    std::vector<std::int64_t> Keys;
    std::array<TScanMemo, 8> Recent;
};

// The banded rectangles of the pixels whose centres lie strictly inside the
// polygon of the count points by the even-odd rule, limited to pixels in
// [-limit, limit) on both axes; empty for fewer than three points.
std::vector<TRect> ScanPolygon(const TPoint* points, std::int32_t count, std::int32_t limit);
// The same into out (cleared first), working in scratch: neither allocates
// once they have held a polygon as large. A polygon of at most
// TScanMemo::MaxPoints points scanned before with the same limit, and kept
// in scratch since, is copied from there. A new one takes the place of the
// kept polygon nearest to it (a box that moved takes its own old place), so
// the kept lists keep their sizes.
void ScanPolygon(const TPoint* points, std::int32_t count, std::int32_t limit, TScanScratch& scratch,
                 std::vector<TRect>& out);

}  // namespace lumenface
