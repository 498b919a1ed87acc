// FillPolygon on a small surface with a guard band, against the reference
// fill; or, when the mode asks, FillPolygonWithin tile runs, which must give
// the reference's pixels inside them and leave every other pixel as it was.
// The input picks the surface, the factor, the colour, what the surface held
// and the points, then the runs: a tile size and a bit for each tile, the
// marked tiles of a row of tiles merged, top band first or last. Moderate
// coordinates (within a few surface sizes) are compared with the reference
// pixel by pixel; any 32-bit coordinates are checked for the guard band
// only, as the reference walks every subrow from the polygon's top. The
// factor stays small: the fill's cost grows with height times factor.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Checks.h"
#include "FuzzInput.h"
#include "RasterReference.h"
#include "fill.h"

namespace lumenface::fuzz {
namespace {

using reference::TGuardedSurface;

constexpr std::int32_t MaxWidth = 24;
constexpr std::int32_t MaxHeight = 18;
constexpr std::int32_t MaxPoints = 12;

// 1..16 mostly, now and then past the 32-bit blend's limit of 64, or below 1.
std::int32_t Factor(TFuzzInput& in) {
    const std::uint8_t b = in.Byte();
    if (b == 255) return 0;
    if (b == 254) return -1;
    if (b >= 200) return 17 + (b - 200) * 5;  // up to 282
    return 1 + b % 16;
}

// A coordinate along an axis of Extent pixels at Factor, leaning on pixel
// borders, the surface's edges and just beyond them.
std::int32_t Moderate(TFuzzInput& in, std::int32_t extent, std::int32_t factor) {
    const std::int32_t e = extent * factor;
    switch (in.Byte() % 4) {
        case 0: return in.Between(0, e);
        case 1: return in.Between(0, extent) * factor + in.Between(-1, 1);
        case 2: {
            const std::int32_t edges[] = {-1, 0, 1, e - 1, e, e + 1, factor - 1, factor};
            return edges[in.Below(8)];
        }
        default: return in.Between(-2 * e - factor, 3 * e + factor);
    }
}

std::int32_t Extreme(TFuzzInput& in, std::int32_t extent, std::int32_t factor) {
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    switch (in.Byte() % 3) {
        case 0: return in.I32();
        case 1: {
            const std::int32_t far[] = {Min, Min + 1, Min / 2, Min / 3, -1, Max / 7, Max / 2, Max - 1, Max};
            return far[in.Below(9)];
        }
        default: return Moderate(in, extent, factor);
    }
}

// Runs of tiles of 1 to 8 pixels, as a banded list, reaching past the
// surface's right and bottom edges where the tiles do; bottom band first
// when Reversed.
std::vector<TRect> TileRuns(TFuzzInput& in, std::int32_t w, std::int32_t h, bool reversed) {
    const std::int32_t tile = in.Between(1, 8);
    std::vector<TRect> runs;
    std::uint32_t bits = 0;
    int left = 0;
    for (std::int32_t y = 0; y < h; y += tile)
        for (std::int32_t x = 0; x < w; x += tile) {
            if (left == 0) bits = in.Byte(), left = 8;
            const bool marked = (bits & 1) != 0;
            bits >>= 1, --left;
            if (!marked) continue;
            if (!runs.empty() && runs.back().Top == y && runs.back().Right == x)
                runs.back().Right = x + tile;
            else
                runs.push_back({x, y, x + tile, y + tile});
        }
    if (reversed) std::reverse(runs.begin(), runs.end());
    return runs;
}

bool Inside(const std::vector<TRect>& runs, std::int32_t x, std::int32_t y) {
    for (const TRect& r : runs)
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
    return false;
}

std::string Hex(std::uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xF];
    return s;
}

}  // namespace

std::string CheckFill(TBytes input) {
    TFuzzInput in(input);
    const std::uint8_t mode = in.Byte();
    const bool extreme = (mode & 1) != 0;
    const std::int32_t w = in.Between(1, MaxWidth), h = in.Between(1, MaxHeight);
    const std::int32_t factor = Factor(in);
    const COLORREF color = in.U32();  // the top byte must not matter
    TGuardedSurface surface(w, h, 4);
    switch ((mode >> 1) & 3) {
        case 0: break;  // the pattern, top bytes set
        case 1: surface.Fill(0); break;
        case 2: surface.Fill(in.U32()); break;
        default: surface.Fill(0xFFFFFFFFu); break;
    }
    std::vector<TPoint> points(in.Below(MaxPoints + 1));
    const std::int32_t sub = factor < 1 ? 1 : factor;
    for (TPoint& p : points) {
        p.X = extreme ? Extreme(in, w, sub) : Moderate(in, w, sub);
        p.Y = extreme ? Extreme(in, h, sub) : Moderate(in, h, sub);
    }
    const auto count = static_cast<std::int32_t>(points.size());
    const bool inRuns = (mode & 8) != 0;
    const std::vector<TRect> runs = inRuns ? TileRuns(in, w, h, (mode & 16) != 0) : std::vector<TRect>{};
    const std::string what = std::to_string(w) + "x" + std::to_string(h) + " factor " +
                             std::to_string(factor) + ", " + std::to_string(count) + " points" +
                             (inRuns ? ", within " + std::to_string(runs.size()) + " runs" : "");

    TGuardedSurface expected = surface;
    TGuardedSurface before = surface;
    if (inRuns)
        FillPolygonWithin(surface.Surface(), runs, points.data(), count, color, factor);
    else
        FillPolygon(surface.Surface(), points.data(), count, color, factor);
    if (!surface.GuardIntact()) return "the guard band was written: " + what;
    if (extreme) return "";
    reference::FillPolygon(expected.Surface(), points.data(), count, color, factor);
    const std::vector<std::uint32_t> got = surface.Pixels(), want = expected.Pixels(), kept = before.Pixels();
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto x = static_cast<std::int32_t>(i % std::size_t(w)), y = static_cast<std::int32_t>(i / std::size_t(w));
        const bool drawn = !inRuns || Inside(runs, x, y);
        const std::uint32_t should = drawn ? want[i] : kept[i];
        if (got[i] != should)
            return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Hex(got[i]) +
                   (drawn ? ", the reference gives " : ", outside the runs it was ") + Hex(should) + ": " + what;
    }
    return "";
}

}  // namespace lumenface::fuzz
