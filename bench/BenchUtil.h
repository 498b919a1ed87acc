// Shared pieces of the benchmarks: the faces' polygons computed from their
// layout rules, and the naming that tools/bench reads. A case registers two
// benchmarks, "<case>/ours" and "<case>/peer"; tools/bench prints them side
// by side with their ratio (per item when both report items processed).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Types.h"

namespace lumenface::bench {

using TPolygon = std::vector<TPoint>;

inline std::int32_t Nearest(double v) { return std::int32_t(std::nearbyint(v)); }

inline double Frac(double v) { return v - std::trunc(v); }

struct TStation {
    double Along, Across;
};

// One hand of the analog face in sixths of a pixel.
inline TPolygon HandPolygon(std::int32_t X, std::int32_t Y, std::int32_t L, std::int32_t W,
                            double Alpha, const std::vector<TStation>& Table) {
    const double Pi = 3.14159265358979323846;
    const double Phi = (90.0 - Alpha) * Pi / 180.0;
    const double C = std::cos(Phi), S = std::sin(Phi);
    const std::size_t n = Table.size() - 1;
    TPolygon P(2 * n + 2);
    for (std::size_t i = 0; i <= n; ++i) {
        const double a = L * Table[i].Along, w = W * Table[i].Across;
        const double dx = C * a - S * w, dy = S * a + C * w;
        P[i] = {Nearest(6 * (X + dx)), Nearest(6 * (Y - dy))};
        P[2 * n + 1 - i] = {Nearest(6 * (X + dx + 2 * S * w)), Nearest(6 * (Y - dy + 2 * C * w))};
    }
    return P;
}

// The hour, minute and second hands at the given time of day on a frame of
// Width x Height.
inline std::vector<TPolygon> AnalogHands(std::int32_t Width, std::int32_t Height, int h, int m, int s) {
    const std::int32_t X = Width / 2, Y = Height / 2;
    const std::int32_t R = (10 * std::min(Width, Height)) / 26;
    const double T = 45000.0 + (h * 3600 + m * 60 + s) / 86400.0;
    const double Seconds = std::trunc(T * 86400);
    return {
        HandPolygon(X, Y, R, R / 15, Frac(T * 2) * 360, {{0.0, 0.1}, {0.6, 1.0}, {0.7, 0.0}}),
        HandPolygon(X, Y, R, R / 15, Frac(T * 24) * 360, {{0.0, 0.1}, {0.9, 0.5}, {1.0, 0.0}}),
        HandPolygon(X, Y, R, R / 15, Frac(Seconds / 86400 * 24 * 60) * 360, {{0.0, 0.1}, {1.0, 0.1}}),
    };
}

// Every segment of "88:88" on the seven-segment face (no seconds).
inline std::vector<TPolygon> SevenSegment8888(std::int32_t Width, std::int32_t Height) {
    static const std::vector<std::vector<TPoint>> Segments{
        {{5, 3}, {15, 13}, {44, 13}, {53, 2}, {51, 0}, {8, 0}},
        {{11, 53}, {19, 58}, {48, 58}, {54, 53}, {54, 50}, {47, 45}, {17, 45}, {11, 50}},
        {{14, 98}, {16, 100}, {57, 100}, {60, 98}, {51, 87}, {24, 87}},
        {{3, 4}, {0, 11}, {5, 47}, {9, 50}, {17, 42}, {14, 14}},
        {{9, 54}, {5, 60}, {10, 94}, {12, 96}, {22, 86}, {19, 61}},
        {{49, 60}, {53, 85}, {62, 96}, {67, 90}, {63, 57}, {57, 52}},
        {{45, 14}, {48, 43}, {56, 50}, {63, 46}, {58, 8}, {55, 4}},
    };
    const std::int32_t H = Height / 5, A = (7 * H) / 8, G = H / 4;
    const std::int32_t T = 4 * A + G;
    const std::int32_t OX = (Width - T) / 2, OY = (Height + H) / 2;
    const std::int32_t Xs[] = {OX, OX + A, OX + 2 * A + G, OX + 3 * A + G};
    std::vector<TPolygon> All;
    for (std::int32_t X : Xs)
        for (const auto& Seg : Segments) {
            TPolygon P;
            for (const TPoint& v : Seg)
                P.push_back({(6 * v.X * H) / 100 + 6 * X, 6 * OY - (6 * v.Y * H) / 100});
            All.push_back(P);
        }
    return All;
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
