// Plain reference implementations of the raster routines, written straight
// from their integer rules with no shortcuts: subrow by subrow with the
// error-term loops and the gap sort for the fill, window by window for the
// blur, pixel by pixel for the fade. The production routines must give
// exactly the same pixels, top bytes included.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "Types.h"

namespace lumenface::reference {

// ---------------------------------------------------------------------------
// Polygon fill. Columns outside the surface are kept in a coverage array that
// spans the polygon's own column range (a surface "wide enough to hold it"),
// and only the columns inside the surface are blended. Coordinates must be
// moderate (the subrow loop starts at the smallest y, the coverage array
// spans the polygon's width).

struct TRefEdge {
    std::int64_t YTop, YBottom, X, DX, DY, Err;
};

inline std::int64_t RefFloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

template <typename TKey>
void GapSort(std::vector<TRefEdge*>& v, std::size_t n, TKey Key) {
    std::size_t h = 1;
    while (h < n) h = 3 * h + 1;
    h /= 3;
    while (h > 0) {
        for (std::size_t p = h; p < n; ++p) {
            for (std::ptrdiff_t q = std::ptrdiff_t(p - h);
                 q >= 0 && Key(v[std::size_t(q) + h]) < Key(v[std::size_t(q)]);
                 q -= std::ptrdiff_t(h))
                std::swap(v[std::size_t(q)], v[std::size_t(q) + h]);
        }
        h /= 3;
    }
}

inline void FillPolygon(const TPixelSurface& S, const TPoint* Points, std::int32_t Count,
                        COLORREF FillColor, std::int32_t Factor) {
    if (Count < 2 || Factor < 1) return;
    const std::int64_t F = Factor;
    std::vector<TRefEdge> Edges;
    std::int64_t XMin = std::numeric_limits<std::int64_t>::max(), XMax = -XMin;
    for (std::int32_t i = 0; i < Count; ++i) {
        const TPoint P = Points[i];
        const TPoint Q = Points[i + 1 == Count ? 0 : i + 1];
        XMin = std::min<std::int64_t>(XMin, P.X);
        XMax = std::max<std::int64_t>(XMax, P.X);
        if (P.Y == Q.Y) continue;
        const TPoint U = P.Y < Q.Y ? P : Q;
        const TPoint L = P.Y < Q.Y ? Q : P;
        Edges.push_back({U.Y, L.Y, U.X, std::int64_t(L.X) - U.X, std::int64_t(L.Y) - U.Y, 0});
    }
    const std::size_t n = Edges.size();
    if (n == 0) return;
    std::vector<TRefEdge*> Sorted;
    for (auto& E : Edges) Sorted.push_back(&E);
    GapSort(Sorted, n, [](const TRefEdge* E) { return E->YTop; });

    // Coverage over the polygon's columns, in 256ths of a cell's pixel share.
    const std::int64_t ColBase = RefFloorDiv(XMin, F);
    const std::int64_t ColCount = RefFloorDiv(XMax, F) - ColBase + 2;
    std::vector<std::int64_t> Coverage(std::size_t(ColCount), 0);
    std::int64_t MinCol = 2147483647, MaxCol = -2147483647 - 1;
    const std::int64_t W = F * 256;
    const std::int64_t M = F * F * 256;
    auto Reset = [&] {
        std::fill(Coverage.begin(), Coverage.end(), 0);
        MinCol = 2147483647;
        MaxCol = -2147483647 - 1;
    };
    auto Cov = [&](std::int64_t c) -> std::int64_t& { return Coverage[std::size_t(c - ColBase)]; };
    auto AddSpan = [&](std::int64_t x0, std::int64_t x1) {
        if (x0 >= x1) return;
        const std::int64_t c0 = RefFloorDiv(x0, F), c1 = RefFloorDiv(x1, F);
        if (c0 < MinCol) MinCol = c0;
        if (c1 + 1 > MaxCol) MaxCol = c1 + 1;
        if (c0 == c1) {
            Cov(c0) += (x1 - x0) * W / F;
        } else {
            Cov(c0) += (F - (x0 - c0 * F)) * W / F;
            for (std::int64_t c = c0 + 1; c < c1; ++c) Cov(c) += W;
            Cov(c1) += (x1 - c1 * F) * W / F;
        }
    };
    auto Blend = [&](std::uint32_t& Pixel, std::int64_t c) {
        const std::int64_t a[3] = {(Pixel >> 16) & 0xFF, (Pixel >> 8) & 0xFF, Pixel & 0xFF};
        const std::int64_t b[3] = {FillColor & 0xFF, (FillColor >> 8) & 0xFF,
                                   (FillColor >> 16) & 0xFF};
        std::int64_t v[3];
        for (int k = 0; k < 3; ++k) v[k] = a[k] + ((b[k] - a[k]) * c) / M;
        Pixel = std::uint32_t(v[0] * 65536 + v[1] * 256 + v[2]);
    };
    auto FlushRow = [&](std::int64_t y) {
        if (MaxCol <= MinCol) return;
        for (std::int64_t c = MinCol; c < MaxCol; ++c)
            if (c >= 0 && c < S.Width) Blend(S.Bits[y * S.Stride + c], Cov(c));
    };

    const std::int64_t HF = std::int64_t(S.Height) * F;
    Reset();
    std::int64_t j = Sorted[0]->YTop;
    if (j >= HF) return;
    std::vector<TRefEdge*> Active;
    std::size_t Next = 0;
    while (Next < n || !Active.empty()) {
        const std::int64_t jm = ((j % F) + F) % F;
        if (jm == 0) Reset();
        while (Next < n && Sorted[Next]->YTop == j) Active.push_back(Sorted[Next++]);
        for (std::size_t k = 0; k < Active.size();) {
            if (Active[k]->YBottom == j) {
                Active[k] = Active.back();
                Active.pop_back();
            } else {
                ++k;
            }
        }
        if (j >= 0) {
            GapSort(Active, Active.size(), [](const TRefEdge* E) { return E->X; });
            for (std::size_t k = 0; k + 1 < Active.size(); k += 2) AddSpan(Active[k]->X, Active[k + 1]->X);
        }
        for (TRefEdge* E : Active) {
            E->Err += E->DX;
            if (E->DX < 0) {
                while (E->Err <= -E->DY) {
                    E->Err += E->DY;
                    --E->X;
                }
            } else {
                while (E->Err > E->DY) {
                    E->Err -= E->DY;
                    ++E->X;
                }
            }
        }
        if (j >= 0 && jm == F - 1) FlushRow(j / F);
        ++j;
        if (j == HF) break;
    }
    if (j - 1 >= 0 && (j - 1) % F < F - 1) FlushRow((j - 1) / F);
}

// ---------------------------------------------------------------------------
// Box filter of one span, every output summed over its own window.

inline void BoxFilterSpan(std::uint32_t* First, std::ptrdiff_t Step, std::int64_t N, std::int64_t r) {
    if (N <= 0 || r <= 0) return;
    std::vector<std::uint32_t> In(static_cast<std::size_t>(N)), Out(static_cast<std::size_t>(N));
    for (std::int64_t i = 0; i < N; ++i) In[std::size_t(i)] = First[i * Step];
    const std::int64_t D = 2 * r + 1;
    for (std::int64_t i = 0; i < N; ++i) {
        std::int64_t s[3] = {0, 0, 0};
        for (std::int64_t k = std::max<std::int64_t>(0, i - r); k <= std::min(N - 1, i + r); ++k)
            for (int c = 0; c < 3; ++c) s[c] += (In[std::size_t(k)] >> (8 * c)) & 0xFF;
        Out[std::size_t(i)] = std::uint32_t((s[2] / D) * 65536 + (s[1] / D) * 256 + s[0] / D);
    }
    for (std::int64_t i = 0; i < N; ++i) First[i * Step] = Out[std::size_t(i)];
}

inline void BlurSpans(const TPixelSurface& S, const TRect* RowRects, std::int32_t RowCount,
                      std::int32_t RowRadius, const TRect* ColRects, std::int32_t ColCount,
                      std::int32_t ColRadius) {
    if (RowRadius > 0)
        for (std::int32_t k = 0; k < RowCount; ++k) {
            const TRect& R = RowRects[k];
            for (std::int32_t y = R.Top; y < R.Bottom; ++y)
                BoxFilterSpan(S.Bits + std::ptrdiff_t(y) * S.Stride + R.Left, 1, R.Right - R.Left,
                              RowRadius);
        }
    if (ColRadius > 0)
        for (std::int32_t k = 0; k < ColCount; ++k) {
            const TRect& C = ColRects[k];
            for (std::int32_t x = C.Top; x < C.Bottom; ++x)
                BoxFilterSpan(S.Bits + std::ptrdiff_t(C.Left) * S.Stride + x, S.Stride,
                              C.Right - C.Left, ColRadius);
        }
}

// ---------------------------------------------------------------------------
// Fade: every channel times Num over Den on unsigned 32-bit values.

inline void ScalePixels(std::uint32_t* Pixels, std::uint32_t Count, std::uint32_t Num,
                        std::uint32_t Den) {
    for (std::uint32_t i = 0; i < Count; ++i) {
        const std::uint32_t v = Pixels[i];
        const std::uint32_t b = (v & 0xFF) * Num / Den;
        const std::uint32_t g = ((v >> 8) & 0xFF) * Num / Den;
        const std::uint32_t r = ((v >> 16) & 0xFF) * Num / Den;
        Pixels[i] = r * 65536 + g * 256 + b;
    }
}

inline void ScaleRects(const TPixelSurface& S, const TRect* Rects, std::int32_t Count,
                       std::uint32_t Num, std::uint32_t Den) {
    for (std::int32_t k = 0; k < Count; ++k)
        for (std::int32_t y = Rects[k].Top; y < Rects[k].Bottom; ++y)
            ScalePixels(S.Bits + std::ptrdiff_t(y) * S.Stride + Rects[k].Left,
                        std::uint32_t(Rects[k].Right - Rects[k].Left), Num, Den);
}

// ---------------------------------------------------------------------------
// A frame buffer with a guard band of Guard pixels on every side, filled with
// a recognisable pattern (top bytes set), to see that nothing outside the
// surface is written.

class TGuardedSurface {
public:
    TGuardedSurface(std::int32_t Width, std::int32_t Height, std::int32_t Guard = 8)
        : W(Width), H(Height), G(Guard), Stride(Width + 2 * Guard),
          Memory(std::size_t(Stride) * std::size_t(Height + 2 * Guard)) {
        for (std::size_t i = 0; i < Memory.size(); ++i)
            Memory[i] = 0xA5000000u ^ std::uint32_t(i * 2654435761u);
        Pristine = Memory;
    }
    TPixelSurface Surface() {
        return TPixelSurface{Memory.data() + std::ptrdiff_t(G) * Stride + G, W, H, Stride};
    }
    std::uint32_t& At(std::int32_t x, std::int32_t y) {
        return Memory[std::size_t((y + G) * Stride + x + G)];
    }
    void Fill(std::uint32_t v) {
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x) At(x, y) = v;
    }
    // True when no pixel of the guard band differs from its first value.
    bool GuardIntact() const {
        for (std::int32_t y = -G; y < H + G; ++y)
            for (std::int32_t x = -G; x < W + G; ++x) {
                if (x >= 0 && x < W && y >= 0 && y < H) continue;
                const std::size_t i = std::size_t((y + G) * Stride + x + G);
                if (Memory[i] != Pristine[i]) return false;
            }
        return true;
    }
    std::vector<std::uint32_t> Pixels() {
        std::vector<std::uint32_t> v;
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x) v.push_back(At(x, y));
        return v;
    }
    // Marks the current inside as the state GuardIntact compares with.
    void Snapshot() { Pristine = Memory; }

    const std::int32_t W, H, G, Stride;

private:
    std::vector<std::uint32_t> Memory;
    std::vector<std::uint32_t> Pristine;
};

}  // namespace lumenface::reference
