// Plain value types shared by every layer of the clock. No OS header: these
// mirror the few Windows types the drawing code needs, with the same layout.
#pragma once

#include <algorithm>
#include <cstdint>

namespace lumenface {

// A colour as 0x00BBGGRR: red in the low byte. Where it meets a frame-buffer
// pixel (0x00RRGGBB) red and blue change places.
using COLORREF = std::uint32_t;

// windows.h defines RGB as a macro with the same meaning; keep it out of the
// way of this definition whichever header comes first.
#pragma push_macro("RGB")
#undef RGB
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
#pragma pop_macro("RGB")

// A frame-buffer pixel: blue in the low byte, then green, then red; top byte 0.
constexpr std::uint32_t PixelFromColor(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

struct TPoint {
    std::int32_t X;
    std::int32_t Y;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    std::int32_t Cx;
    std::int32_t Cy;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and bottom are exclusive, as in GDI.
struct TRect {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Right;
    std::int32_t Bottom;
    constexpr std::int32_t Width() const { return Right - Left; }
    constexpr std::int32_t Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// The smallest box holding both.
constexpr TRect BoundingBox(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// Whether the two share a pixel.
constexpr bool Overlaps(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Whether outer's edges enclose inner's: for non-empty boxes, every pixel of
// inner lies in outer.
constexpr bool Contains(const TRect& outer, const TRect& inner) {
    return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right &&
           outer.Bottom >= inner.Bottom;
}

// The part of a inside b; empty (Left >= Right or Top >= Bottom) when they
// do not meet.
constexpr TRect Intersection(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

// The view of a frame buffer handed to the raster routines.
// Pixel (x, y) lies at Bits + y * Stride + x.
struct TPixelSurface {
    std::uint32_t* Bits;
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t Stride;
};

// A broken-down local time with the fields and widths of SYSTEMTIME.
struct TSystemTime {
    std::uint16_t Year;
    std::uint16_t Month;
    std::uint16_t DayOfWeek;  // 0 = Sunday
    std::uint16_t Day;
    std::uint16_t Hour;
    std::uint16_t Minute;
    std::uint16_t Second;
    std::uint16_t Milliseconds;
    friend bool operator==(const TSystemTime&, const TSystemTime&) = default;
};

}  // namespace lumenface
