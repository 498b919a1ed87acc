// TRegion::FromPolygon with any 32-bit vertices against the centre rule. The
// region must be banded and stay within the polygon limit; seen through two
// windows of the model's size, one on the model's square and one wherever
// the input puts it (across the limit's edge too), every pixel must follow
// the centre rule exactly, and none may lie beyond the limit. The input:
// the second window's corner, then the vertices (kind and value each). Kept
// apart from the region target: a polygon near the limit has a hundred
// thousand bands, so these inputs run a hundred times slower.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Checks.h"
#include "FuzzInput.h"
#include "Region.h"
#include "RegionBitmap.h"

namespace lumenface::fuzz {
namespace {

using model::Hi;
using model::Lo;
using model::TBitmap;

constexpr std::int32_t L = TRegion::PolygonLimit;
constexpr std::size_t MaxVertices = 8;

std::int32_t Vertex(TFuzzInput& in) {
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    switch (in.Byte() % 4) {
        case 0: return in.I32();
        case 1: {
            const std::int32_t far[] = {Min, Min + 1, -L - 1, -L, -L + 1, L - 1, L, L + 1, Max - 1, Max};
            return far[in.Below(10)];
        }
        case 2: return in.Between(-2 * L, 2 * L);
        default: return in.Between(Lo, Hi);
    }
}

// The region's pixels in the window whose top left is (ox, oy), and the
// centre rule's, both as a bitmap of the model's square.
std::string WindowFault(const TRegion& region, const std::vector<TPoint>& p, std::int32_t ox, std::int32_t oy) {
    TRegion seen = region;
    seen.Intersect(TRegion::FromRect(ox + Lo, oy + Lo, ox + Hi, oy + Hi));
    std::vector<TRect> moved;
    for (const TRect& q : seen.Rects()) moved.push_back({q.Left - ox, q.Top - oy, q.Right - ox, q.Bottom - oy});
    std::string fault;
    const TBitmap got = model::PaintRects(moved, &fault);
    if (!fault.empty()) return fault;
    TBitmap want;
    for (std::int32_t y = Lo; y < Hi; ++y)
        for (std::int32_t x = Lo; x < Hi; ++x) {
            const std::int64_t px = std::int64_t(x) + ox, py = std::int64_t(y) + oy;
            const bool inLimit = px >= -L && px < L && py >= -L && py < L;
            want.At(x, y) = inLimit && model::CentreInside(p, px, py);
        }
    if (got != want)
        return "the window at " + std::to_string(ox) + "," + std::to_string(oy) + " differs; region:\n" +
               model::Show(got) + "centre rule:\n" + model::Show(want);
    return "";
}

}  // namespace

std::string CheckPolygonLimits(TBytes input) {
    TFuzzInput in(input);
    // Model-square windows reach from -L - Hi to L - Lo.
    const std::int32_t ox = in.Between(-L - Hi, L - Lo), oy = in.Between(-L - Hi, L - Lo);
    std::vector<TPoint> p(in.Below(MaxVertices + 1));
    for (TPoint& q : p) {
        q.X = Vertex(in);
        q.Y = Vertex(in);
    }
    const TRegion region = TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size()));
    std::string fault = model::BandingFault(region);
    if (!fault.empty()) return fault;
    for (const TRect& q : region.Rects())
        if (q.Left < -L || q.Top < -L || q.Right > L || q.Bottom > L)
            return "a pixel beyond the polygon limit: " + model::ShowRect(q);
    if (p.size() < 3 && !region.IsEmpty()) return "fewer than three vertices, and not empty";
    fault = WindowFault(region, p, 0, 0);
    if (!fault.empty()) return fault;
    return WindowFault(region, p, ox, oy);
}

}  // namespace lumenface::fuzz
