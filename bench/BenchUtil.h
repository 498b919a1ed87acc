// Shared pieces of the benchmarks: the faces' polygons from the faces' own
// geometry, and the naming that tools/bench reads. A case registers two
// benchmarks, "<case>/ours" and "<case>/peer"; tools/bench prints them side
// by side with their ratio (per item when both report items processed).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "OleDate.h"
#include "Types.h"
#include "fill.h"
#include "rr7segClock.h"
#include "rrAnalogClock.h"

namespace lumenface::bench {

using TPolygon = std::vector<TPoint>;

// A frame time on the benchmarks' day at the given time of day.
inline DATE TimeOfDay(int h, int m, int s) { return 45000.0 + (h * 3600 + m * 60 + s) / 86400.0; }

// Where the factory puts the analog face on a frame of Width x Height.
struct TAnalogPlace {
    std::int32_t X, Y, R;
};
inline TAnalogPlace AnalogPlace(std::int32_t Width, std::int32_t Height) {
    return {Width / 2, Height / 2, std::min(Width, Height) * 10 / 26};
}

// The hour, minute and second hands at the frame time T on a frame of
// Width x Height, as the analog face fills them.
inline std::vector<TPolygon> AnalogHands(std::int32_t Width, std::int32_t Height, DATE T) {
    const auto [X, Y, R] = AnalogPlace(Width, Height);
    const THandAngles A = HandAngles(T);
    return {
        HandPolygon(X, Y, R, R / 15, A.Hour, HourHandOutline.data(), 2),
        HandPolygon(X, Y, R, R / 15, A.Minute, MinuteHandOutline.data(), 2),
        HandPolygon(X, Y, R, R / 15, A.Second, SecondHandOutline.data(), 1),
    };
}

inline std::vector<TPolygon> AnalogHands(std::int32_t Width, std::int32_t Height, int h, int m, int s) {
    return AnalogHands(Width, Height, TimeOfDay(h, m, s));
}

// The three hands' recorded boxes at the frame time T, widened by Margin, as
// the analog face records them.
inline std::vector<std::array<TPoint, 4>> AnalogHandBoxes(std::int32_t Width, std::int32_t Height, DATE T,
                                                          std::int32_t Margin) {
    const auto [X, Y, R] = AnalogPlace(Width, Height);
    const THandAngles A = HandAngles(T);
    std::vector<std::array<TPoint, 4>> Boxes;
    for (double Alpha : {A.Hour, A.Minute, A.Second}) {
        const THandDirection D = HandDirection(Alpha);
        Boxes.push_back(HandBox(X, Y, Margin, R + Margin, R / 15 + Margin, D.C, D.S));
    }
    return Boxes;
}

// Every segment of "88:88" on the seven-segment face (no seconds), as the
// factory sets the face up: digits a fifth of the frame high, slant 10.
inline std::vector<TPolygon> SevenSegment8888(std::int32_t Width, std::int32_t Height) {
    const TDigitLayout L = DigitLayout(Width, Height, Height / 5, false, 0);
    std::vector<TPolygon> All;
    for (std::size_t Cell : {0, 1, 3, 4})  // hour tens and units, minute tens and units
        for (std::int32_t k = 0; k < 7; ++k) All.push_back(SegmentPolygon(k, L.X[Cell], L.OriginY, L.H, L.H, 10));
    return All;
}

// A frame of Width x Height right after the analog face is drawn on black:
// the sixty dots and the three hands at 10:10 and the given second.
inline std::vector<std::uint32_t> AnalogFacePicture(std::int32_t Width, std::int32_t Height, int Second) {
    std::vector<std::uint32_t> v(std::size_t(Width) * Height, 0);
    const TPixelSurface S{v.data(), Width, Height, Width};
    const auto [X, Y, R] = AnalogPlace(Width, Height);
    const COLORREF Colour = 0x0040C0FF;
    const double Pi = 3.14159265358979323846;
    for (int i = 0; i < 60; ++i) {
        // The dots as 24-gons: the face draws them as ellipses through the canvas.
        const TPoint C = DotCentre(X, Y, R, i, 60);
        const double cx = C.X, cy = C.Y;
        const double d = i % 5 ? R / 50 : R / 25;
        TPolygon Dot;
        for (int k = 0; k < 24; ++k)
            Dot.push_back({Nearest(6 * (cx + d * std::cos(k * Pi / 12))), Nearest(6 * (cy + d * std::sin(k * Pi / 12)))});
        FillPolygon(S, Dot.data(), std::int32_t(Dot.size()), Colour, 6);
    }
    for (const TPolygon& P : AnalogHands(Width, Height, 10, 10, Second))
        FillPolygon(S, P.data(), std::int32_t(P.size()), Colour, 6);
    return v;
}

// A frame buffer with some picture in it.
inline std::vector<std::uint32_t> TestPicture(std::int32_t Width, std::int32_t Height) {
    std::vector<std::uint32_t> v(std::size_t(Width) * std::size_t(Height));
    std::uint32_t x = 12345;
    for (auto& p : v) {
        x = x * 1664525u + 1013904223u;
        p = (x >> 8) & 0x00FFFFFFu;
    }
    return v;
}

}  // namespace lumenface::bench
