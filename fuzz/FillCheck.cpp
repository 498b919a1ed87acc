// FillPolygon on a small surface with a guard band, against the reference
// fill. The input picks the surface, the factor, the colour, what the
// surface held and the points. Moderate coordinates (within a few surface
// sizes) are compared with the reference pixel by pixel; any 32-bit
// coordinates are checked for the guard band only, as the reference walks
// every subrow from the polygon's top. The factor stays small: the fill's
// cost grows with height times factor.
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
    const std::string what = std::to_string(w) + "x" + std::to_string(h) + " factor " +
                             std::to_string(factor) + ", " + std::to_string(count) + " points";

    TGuardedSurface expected = surface;
    FillPolygon(surface.Surface(), points.data(), count, color, factor);
    if (!surface.GuardIntact()) return "the guard band was written: " + what;
    if (extreme) return "";
    reference::FillPolygon(expected.Surface(), points.data(), count, color, factor);
    const std::vector<std::uint32_t> got = surface.Pixels(), want = expected.Pixels();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "pixel (" + std::to_string(i % std::size_t(w)) + ", " + std::to_string(i / std::size_t(w)) +
                   ") is " + Hex(got[i]) + ", the reference gives " + Hex(want[i]) + ": " + what;
    return "";
}

}  // namespace lumenface::fuzz
