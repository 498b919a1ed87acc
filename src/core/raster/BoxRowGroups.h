// The horizontal box filter over groups of adjacent rows, as many as one
// vector holds pixels (four in 128 bits, eight in 256): each square block of
// the group is transposed, so that one vector holds one column of the group,
// the window sums then run along the row in vertical 16-bit lanes, as the
// strips' do down the columns (no running sum carried from lane to lane),
// and the outputs are transposed back. The channels are taken apart by
// masks and shifts (blue and red, green and the top byte in alternate
// 16-bit lanes), not unpacked, which leaves the shuffle units to the
// transposes. One template serves both widths, through the lanes of
// BoxStrips.h and FXAvx2.cpp.
//
// The rule: the plain filter of BoxScalar.h, row by row;
// tests/core/raster/FXTest.cpp (RowGroupsOfEveryShapeMatchTheReference and
// the other comparisons of the rows pass) holds it there against
// support/RasterReference.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "BoxDivision.h"
#include "FXPixel.h"
#include "LitStretches.h"

#if LUMENFACE_SSE2
namespace lumenface::raster::fx {
namespace {  // FX.cpp's own pieces, included by it (and FXAvx2.cpp) alone

// The columns of a group of L::Pixels rows from Top, Stride apart: a column
// is lit when any of its pixels is; whole blocks of columns at a time where
// the span is dark.
template <typename L>
struct TGroupScan : TLitLoops<TGroupScan<L>> {
    using V = typename L::V;
    const u32* Top;
    std::ptrdiff_t Stride;
    TGroupScan(const u32* First, std::ptrdiff_t RowStride) : Top(First), Stride(RowStride) {}
    bool Lit(i64 i) const {
        u32 Any = 0;
        for (int k = 0; k < L::Pixels; ++k) Any |= Top[std::ptrdiff_t(k) * Stride + i];
        return Any != 0;
    }
    bool BlockLit(i64 i) const {
        V Any = L::Zero();
        for (int k = 0; k < L::Pixels; ++k) Any = L::Or(Any, L::Load(Top + std::ptrdiff_t(k) * Stride + i));
        return !L::AllZero(Any);
    }
    i64 FirstLit(i64 From, i64 To) const {
        for (; To - From >= L::Pixels; From += L::Pixels)
            if (BlockLit(From)) break;
        return TLitLoops<TGroupScan<L>>::FirstLit(From, To);
    }
    i64 LastLit(i64 From, i64 To) const {
        for (; To - From >= L::Pixels; To -= L::Pixels)
            if (BlockLit(To - L::Pixels)) break;
        return TLitLoops<TGroupScan<L>>::LastLit(From, To);
    }
};

// The square block of Cols (1 .. L::Pixels) columns of the group from
// First, transposed into Out (column c at Out + c * L::Pixels); columns past
// Cols are black.
template <typename L>
void LoadColumns(const u32* First, std::ptrdiff_t Stride, i64 Cols, u32* Out) {
    constexpr int P = L::Pixels;
    typename L::V Block[P];
    if (Cols == P) {
#pragma GCC unroll 8
        for (int k = 0; k < P; ++k) Block[k] = L::Load(First + std::ptrdiff_t(k) * Stride);
    } else {
        u32 Part[P * P] = {};
        for (int k = 0; k < P; ++k)
            std::memcpy(Part + k * P, First + std::ptrdiff_t(k) * Stride, std::size_t(Cols) * sizeof(u32));
#pragma GCC unroll 8
        for (int k = 0; k < P; ++k) Block[k] = L::Load(Part + k * P);
    }
    L::Transpose(Block);
#pragma GCC unroll 8
    for (int c = 0; c < P; ++c) L::Store(Out + c * P, Block[c]);
}

// The inverse: Cols columns from In (as LoadColumns leaves them) written
// back as the group's rows from First.
template <typename L>
void StoreColumns(const u32* In, i64 Cols, u32* First, std::ptrdiff_t Stride) {
    constexpr int P = L::Pixels;
    typename L::V Block[P];
#pragma GCC unroll 8
    for (int c = 0; c < P; ++c) Block[c] = L::Load(In + c * P);
    L::Transpose(Block);
    if (Cols == P) {
#pragma GCC unroll 8
        for (int k = 0; k < P; ++k) L::Store(First + std::ptrdiff_t(k) * Stride, Block[k]);
        return;
    }
    u32 Part[P * P];
#pragma GCC unroll 8
    for (int k = 0; k < P; ++k) L::Store(Part + k * P, Block[k]);
    for (int k = 0; k < P; ++k)
        std::memcpy(First + std::ptrdiff_t(k) * Stride, Part + k * P, std::size_t(Cols) * sizeof(u32));
}

// Columns a group's scratch needs for a span of N pixels at radius r: the
// span, r black columns on either side, and a block's overhang.
inline i64 GroupColumns(i64 N, i64 r, int Pixels) { return N + 2 * r + 2 * i64(Pixels); }

// One span of N pixels in each of the group's rows from First, filtered in
// place. T holds GroupColumns(N, r, L::Pixels) columns: column j of the span
// at T + (r + j) * L::Pixels, black from -r to 0 and from N to N + r. Output
// j's window is columns j - r .. j + r; once it is out, column j - r is out
// of every window still to come, and its slot takes output j.
template <typename L>
void FilterRowGroup(u32* First, std::ptrdiff_t Stride, i64 N, i64 r, u32* T, const TDivisorU16& Div) {
    using V = typename L::V;
    constexpr int P = L::Pixels;
    u32* Col = T + r * P;  // column 0
    const auto At = [&](i64 j) { return Col + std::ptrdiff_t(j) * P; };
    for (i64 j = -r; j < 0; ++j) L::Store(At(j), L::Zero());
    for (i64 j = 0; j < N; j += P) LoadColumns<L>(First + j, Stride, std::min<i64>(P, N - j), At(j));
    for (i64 j = N; j < N + r; ++j) L::Store(At(j), L::Zero());
    const V Even = L::Splat32(0x00FF00FFu);
    const V Mul = L::Splat16(Div.Mul);
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const V Mask = L::Splat32(ColourMask);
    // Blue and red in SumsEven, green and the top byte in SumsOdd.
    V SumsEven = L::Zero(), SumsOdd = L::Zero();
    for (i64 j = 0; j < r; ++j) {
        const V v = L::Load(At(j));
        SumsEven = L::Add16(SumsEven, L::And(v, Even));
        SumsOdd = L::Add16(SumsOdd, L::ShiftRight8(v));
    }
    for (i64 j = 0; j < N; ++j) {
        const V In = L::Load(At(j + r));
        SumsEven = L::Add16(SumsEven, L::And(In, Even));
        SumsOdd = L::Add16(SumsOdd, L::ShiftRight8(In));
        const V q = L::Or(L::Quotient(SumsEven, Mul, Shift), L::ShiftLeft8(L::Quotient(SumsOdd, Mul, Shift)));
        const V Out = L::Load(At(j - r));
        SumsEven = L::Sub16(SumsEven, L::And(Out, Even));
        SumsOdd = L::Sub16(SumsOdd, L::ShiftRight8(Out));
        L::Store(At(j - r), L::And(q, Mask));
    }
    for (i64 j = 0; j < N; j += P) StoreColumns<L>(At(j - r), std::min<i64>(P, N - j), First + j, Stride);
}

// The same over the columns of the group's span that can change
// (LitStretches.h): a column is dark only where every row of it is.
template <typename L>
void FilterLitRowGroup(u32* First, std::ptrdiff_t Stride, i64 N, i64 r, u32* T, const TDivisorU16& Div) {
    ForEachLitStretch(TGroupScan<L>(First, Stride), N, r,
                      [&](i64 a, i64 b) { FilterRowGroup<L>(First + a, Stride, b - a, r, T, Div); });
}

}  // namespace
}  // namespace lumenface::raster::fx
#endif  // LUMENFACE_SSE2
