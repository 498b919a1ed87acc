// Box blur and channel scaling on 32-bit frame-buffer pixels.
//
// The blur's result is fixed by plain integer rules: per channel, the sum
// over the window [i - r, i + r] cut off at the span's ends, divided by the
// fixed D = 2r + 1 with truncation. The code below gets there in three ways,
// all giving the same pixels:
//  - 16-bit lanes (SSE2), when every window sum fits 16 bits (D <= 257) and a
//    16-bit reciprocal is exact for every sum up to 255 * D (DivisorU16);
//    rows, and columns of rectangles narrower than four, take window sums
//    as differences of running sums; the vertical pass runs strips of four
//    or more adjacent columns row by row;
//  - 64-bit sums with an exact 32-bit reciprocal (D <= 4103);
//  - 64-bit sums with a hardware division, for any radius.
// Each span reads only the values it had before the filter: a row is copied
// to the line buffer first, a column strip keeps the last r + 1 original rows
// in a ring. Every path filters only the stretches of a span that reach a
// pixel that is not black (ForEachLitStretch): a face drawn on a cleared
// frame leaves most of the blurred area black, and black stays black.
#include "FX.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Sse2.h"

namespace lumenface {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
using u32 = std::uint32_t;

constexpr u32 ColourMask = 0x00FFFFFFu;  // top byte carries no colour
constexpr i64 MaxChannel = 255;

// ---------------------------------------------------------------------------
// Divisors for the window sums.

// floor(s / D) as (s * Mul) >> 32, exact for 0 <= s <= 255 * D when
// 255 * D * D < 2^32: with Mul = ceil(2^32 / D) the excess s * e / (D * 2^32),
// e = Mul * D - 2^32 < D, stays below 1 / D.
struct TDivMagic32 {
    u64 Mul;
    explicit TDivMagic32(i64 D) : Mul(((u64(1) << 32) + u64(D) - 1) / u64(D)) {}
    static bool Fits(i64 D) { return D >= 1 && D <= 4103 && MaxChannel * D * D < (i64(1) << 32); }
    i64 operator()(i64 s) const { return i64((u64(s) * Mul) >> 32); }
};

struct TDivPlain {
    i64 D;
    explicit TDivPlain(i64 d) : D(d) {}
    i64 operator()(i64 s) const { return s / D; }
};

// floor(s / D) as ((s * Mul) >> 16) >> Shift for 16-bit s <= 255 * D, with a
// 16-bit Mul = ceil(2^(16 + Shift) / D). Exact when 255 * D * e < 2^(16 +
// Shift), e = Mul * D - 2^(16 + Shift) (same argument as above).
struct TDivisorU16 {
    bool Valid = false;
    std::uint16_t Mul = 0;
    int Shift = 0;
    explicit TDivisorU16(i64 D) {
        if (D < 2 || MaxChannel * D > 0xFFFF) return;
        for (int sh = 0; sh < 16; ++sh) {
            const u64 k = u64(1) << (16 + sh);
            const u64 m = (k + u64(D) - 1) / u64(D);
            if (m > 0xFFFF) break;
            const u64 e = m * u64(D) - k;
            if (u64(MaxChannel) * u64(D) * e < k) {
                Valid = true;
                Mul = std::uint16_t(m);
                Shift = sh;
                return;
            }
        }
    }
};

// ---------------------------------------------------------------------------
// Black stretches. A box filter of black is black: output i can differ from
// the pixel already there only when an element within r of it is lit (not
// black), an element being one pixel of a span, or one row of a group of
// columns filtered together, and black meaning the whole 32-bit value is 0
// (a pixel with a top byte and no colour is still rewritten, top byte 0).
// ForEachLitStretch hands the filter the stretches [a, b) of a span of N
// elements that hold every output that can change: from r before a lit
// element to r after the next, cut at the span's ends, with stretches
// parted where a dark run of at least MinDark >= 2r elements lies between
// two lit ones. Filtering a stretch as a span of its own gives the outputs
// of the whole span: what its windows lose beyond its ends is black (the
// span's own ends stay the ends). Stretches do not overlap, and no window
// of one reaches the pixels another writes.

template <typename TScan>
struct TLitLoops {
    // First lit element of [From, To), or To.
    i64 FirstLit(i64 From, i64 To) const {
        const TScan& S = static_cast<const TScan&>(*this);
        while (From < To && !S.Lit(From)) ++From;
        return From;
    }
    // Last lit element of [From, To), or From - 1.
    i64 LastLit(i64 From, i64 To) const {
        const TScan& S = static_cast<const TScan&>(*this);
        while (To > From && !S.Lit(To - 1)) --To;
        return To - 1;
    }
};

// Pixels one apart: sixteen, then four at a time where SSE2 is there.
struct TPixelScan {
    const u32* P;
    explicit TPixelScan(const u32* First) : P(First) {}
    bool Lit(i64 i) const { return P[i] != 0; }
    i64 FirstLit(i64 From, i64 To) const {
#if LUMENFACE_SSE2
        for (; To - From >= 16; From += 16)
            if (!Black16(P + From)) break;
        for (; To - From >= 4; From += 4)
            if (!Black4(P + From)) break;
#endif
        while (From < To && P[From] == 0) ++From;
        return From;
    }
    i64 LastLit(i64 From, i64 To) const {
#if LUMENFACE_SSE2
        for (; To - From >= 16; To -= 16)
            if (!Black16(P + To - 16)) break;
        for (; To - From >= 4; To -= 4)
            if (!Black4(P + To - 4)) break;
#endif
        while (To > From && P[To - 1] == 0) --To;
        return To - 1;
    }
};

// Pixels Step apart (one column).
struct TStridedScan : TLitLoops<TStridedScan> {
    const u32* P;
    std::ptrdiff_t Step;
    TStridedScan(const u32* First, std::ptrdiff_t Stride) : P(First), Step(Stride) {}
    bool Lit(i64 i) const { return P[std::ptrdiff_t(i) * Step] != 0; }
};

// Rows of Width adjacent pixels, Stride apart: lit when any pixel is.
struct TRowsScan : TLitLoops<TRowsScan> {
    const u32* Top;
    std::ptrdiff_t Stride;
    i64 Width;
    TRowsScan(const u32* First, std::ptrdiff_t RowStride, i64 W) : Top(First), Stride(RowStride), Width(W) {}
    bool Lit(i64 i) const {
        const u32* Row = Top + std::ptrdiff_t(i) * Stride;
        u32 Any = 0;
#if LUMENFACE_SSE2
        const i64 Whole = Width - Width % 4;
        __m128i v = _mm_setzero_si128();
        for (i64 x = 0; x < Whole; x += 4)
            v = _mm_or_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + x)));
        Any = u32(_mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) ^ 0xFFFF);
#else
        const i64 Whole = 0;
#endif
        for (i64 x = Whole; x < Width; ++x) Any |= Row[x];
        return Any != 0;
    }
};

// Smallest dark run worth a cut: a cut saves the outputs of the run's middle
// beyond 2r and costs a new start.
inline i64 MinDarkRun(i64 r) { return 2 * r + 1; }

template <typename TScan, typename TFilter>
void ForEachLitStretch(const TScan& S, i64 N, i64 r, TFilter&& Filter) {
    i64 Start = S.FirstLit(0, N);
    if (Start == N) return;
    const i64 End = S.LastLit(Start, N);  // lit, >= Start
    const i64 MinDark = MinDarkRun(r);
    // q: the last element known lit since Start; (q, Dark] known black. A
    // dark run of MinDark after q ends before End, so it needs q + MinDark
    // < End, and it holds q + MinDark: probing there skips MinDark elements
    // at a time while the span is lit.
    i64 q = Start, Dark = Start;
    while (End - q > MinDark) {
        const i64 p = q + MinDark;
        if (S.Lit(p)) {
            q = Dark = p;
            continue;
        }
        const i64 l = S.LastLit(Dark + 1, p);
        if (l > Dark) {
            q = l;
            Dark = p;
            continue;
        }
        // (q, p] is black: a stretch ends r after q.
        Filter(std::max<i64>(Start - r, 0), q + r + 1);
        Start = q = Dark = S.FirstLit(p + 1, End + 1);
    }
    Filter(std::max<i64>(Start - r, 0), std::min<i64>(End + r + 1, N));
}

// ---------------------------------------------------------------------------
// Scalar span filter: Src holds the span's original values (N of them, one
// apart), Dst receives the outputs, DstStep apart.

template <typename TDiv>
void FilterSpanScalar(const u32* Src, u32* Dst, std::ptrdiff_t DstStep, i64 N, i64 r,
                      const TDiv& Div) {
    i64 sb = 0, sg = 0, sr = 0;
    const i64 Pre = std::min(r, N);
    for (i64 k = 0; k < Pre; ++k) {
        const u32 p = Src[k];
        sb += p & 0xFF;
        sg += (p >> 8) & 0xFF;
        sr += (p >> 16) & 0xFF;
    }
    for (i64 i = 0; i < N; ++i) {
        if (i + r < N) {
            const u32 p = Src[i + r];
            sb += p & 0xFF;
            sg += (p >> 8) & 0xFF;
            sr += (p >> 16) & 0xFF;
        }
        if (i - r - 1 >= 0) {
            const u32 p = Src[i - r - 1];
            sb -= p & 0xFF;
            sg -= (p >> 8) & 0xFF;
            sr -= (p >> 16) & 0xFF;
        }
        Dst[std::ptrdiff_t(i) * DstStep] = (u32(Div(sr)) << 16) | (u32(Div(sg)) << 8) | u32(Div(sb));
    }
}

void FilterSpanAnyScalar(const u32* Src, u32* Dst, std::ptrdiff_t DstStep, i64 N, i64 r) {
    const i64 D = 2 * r + 1;
    if (TDivMagic32::Fits(D))
        FilterSpanScalar(Src, Dst, DstStep, N, r, TDivMagic32(D));
    else
        FilterSpanScalar(Src, Dst, DstStep, N, r, TDivPlain(D));
}

#if LUMENFACE_SSE2

inline __m128i Widen(u32 p) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), _mm_setzero_si128());
}

inline __m128i Quotient(__m128i s, __m128i Mul, __m128i Shift) {
    return _mm_srl_epi16(_mm_mulhi_epu16(s, Mul), Shift);
}

// One horizontal span with 16-bit lanes; one pixel's four channels per lane
// group (the top byte's sum is computed and masked off).
void FilterRowU16(const u32* Src, u32* Dst, i64 N, i64 r, const TDivisorU16& Div) {
    const __m128i Mul = _mm_set1_epi16(short(Div.Mul));
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const __m128i Zero = _mm_setzero_si128();
    __m128i s = Zero;
    const i64 Pre = std::min(r, N);
    for (i64 k = 0; k < Pre; ++k) s = _mm_add_epi16(s, Widen(Src[k]));
    auto Emit = [&](i64 i) {
        const __m128i q = Quotient(s, Mul, Shift);
        Dst[i] = u32(_mm_cvtsi128_si32(_mm_packus_epi16(q, Zero))) & ColourMask;
    };
    // Phases: [0, a) only adds, [a, b) adds and subtracts or neither, [b, N)
    // only subtracts, with the conditions i + r < N and i > r.
    i64 i = 0;
    const i64 AddEnd = std::max<i64>(N - r, 0);  // i + r < N  <=>  i < N - r
    const i64 SubStart = std::min<i64>(r + 1, N);
    const i64 FirstEnd = std::min(AddEnd, SubStart);
    for (; i < FirstEnd; ++i) {
        s = _mm_add_epi16(s, Widen(Src[i + r]));
        Emit(i);
    }
    if (AddEnd > SubStart) {
        for (; i < AddEnd; ++i) {
            s = _mm_sub_epi16(s, Widen(Src[i - r - 1]));
            s = _mm_add_epi16(s, Widen(Src[i + r]));
            Emit(i);
        }
    } else {
        for (; i < SubStart; ++i) Emit(i);
    }
    for (; i < N; ++i) {
        s = _mm_sub_epi16(s, Widen(Src[i - r - 1]));
        Emit(i);
    }
}

// A strip of Width adjacent columns (Width <= StripWidth), N rows, Stride
// pixels apart, filtered vertically in place. Ring holds (r + 1) * Width
// pixels: the original rows not yet out of every window.
constexpr int StripWidth = 64;

void FilterStripU16(u32* Top, std::ptrdiff_t Stride, int Width, i64 N, i64 r, u32* Ring,
                    const TDivisorU16& Div) {
    const __m128i Mul = _mm_set1_epi16(short(Div.Mul));
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Mask = _mm_set1_epi32(int(ColourMask));
    const int Groups = Width / 4;  // four pixels per 128-bit load
    const int Rest = Width - Groups * 4;
    // Sums: two 128-bit registers (eight 16-bit lanes) per group of four
    // pixels, then one register per remaining pixel (low half used).
    __m128i Sums[StripWidth / 4 * 2 + 3];
    for (auto& v : Sums) v = Zero;

    auto AddRow = [&](const u32* Row, bool Subtract) {
        for (int g = 0; g < Groups; ++g) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + 4 * g));
            const __m128i lo = _mm_unpacklo_epi8(v, Zero);
            const __m128i hi = _mm_unpackhi_epi8(v, Zero);
            if (Subtract) {
                Sums[2 * g] = _mm_sub_epi16(Sums[2 * g], lo);
                Sums[2 * g + 1] = _mm_sub_epi16(Sums[2 * g + 1], hi);
            } else {
                Sums[2 * g] = _mm_add_epi16(Sums[2 * g], lo);
                Sums[2 * g + 1] = _mm_add_epi16(Sums[2 * g + 1], hi);
            }
        }
        for (int k = 0; k < Rest; ++k) {
            __m128i& s = Sums[2 * Groups + k];
            const __m128i w = Widen(Row[4 * Groups + k]);
            s = Subtract ? _mm_sub_epi16(s, w) : _mm_add_epi16(s, w);
        }
    };

    const i64 Pre = std::min(r, N);
    for (i64 k = 0; k < Pre; ++k) AddRow(Top + std::ptrdiff_t(k) * Stride, false);
    i64 Slot = 0;  // i mod (r + 1)
    for (i64 i = 0; i < N; ++i) {
        u32* Row = Top + std::ptrdiff_t(i) * Stride;
        u32* Saved = Ring + std::ptrdiff_t(Slot) * Width;  // row i - r - 1, then row i
        if (i - r - 1 >= 0) AddRow(Saved, true);
        if (i + r < N) AddRow(Top + std::ptrdiff_t(i + r) * Stride, false);
        std::memcpy(Saved, Row, std::size_t(Width) * sizeof(u32));
        for (int g = 0; g < Groups; ++g) {
            const __m128i qlo = Quotient(Sums[2 * g], Mul, Shift);
            const __m128i qhi = Quotient(Sums[2 * g + 1], Mul, Shift);
            const __m128i v = _mm_and_si128(_mm_packus_epi16(qlo, qhi), Mask);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + 4 * g), v);
        }
        for (int k = 0; k < Rest; ++k) {
            const __m128i q = Quotient(Sums[2 * Groups + k], Mul, Shift);
            Row[4 * Groups + k] = u32(_mm_cvtsi128_si32(_mm_packus_epi16(q, Zero))) & ColourMask;
        }
        if (++Slot == r + 1) Slot = 0;
    }
}

// A strip of 4 * Groups adjacent columns (at most 16), N rows, Stride pixels
// apart, filtered vertically in place: the sums stay in registers. Ring holds
// (r + 1) * 4 * Groups pixels: the original rows not yet out of every window.
template <int Groups>
void FilterStripFixed(u32* Top, std::ptrdiff_t Stride, i64 N, i64 r, u32* Ring,
                      const TDivisorU16& Div) {
    constexpr int Width = 4 * Groups;
    const __m128i Mul = _mm_set1_epi16(short(Div.Mul));
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Mask = _mm_set1_epi32(int(ColourMask));
    __m128i Sums[2 * Groups];
    for (auto& v : Sums) v = Zero;
    auto Load = [](const u32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto Add = [&](const u32* Row) {
        for (int g = 0; g < Groups; ++g) {
            const __m128i v = Load(Row + 4 * g);
            Sums[2 * g] = _mm_add_epi16(Sums[2 * g], _mm_unpacklo_epi8(v, Zero));
            Sums[2 * g + 1] = _mm_add_epi16(Sums[2 * g + 1], _mm_unpackhi_epi8(v, Zero));
        }
    };
    auto Subtract = [&](const u32* Row) {
        for (int g = 0; g < Groups; ++g) {
            const __m128i v = Load(Row + 4 * g);
            Sums[2 * g] = _mm_sub_epi16(Sums[2 * g], _mm_unpacklo_epi8(v, Zero));
            Sums[2 * g + 1] = _mm_sub_epi16(Sums[2 * g + 1], _mm_unpackhi_epi8(v, Zero));
        }
    };
    const i64 Pre = std::min(r, N);
    for (i64 k = 0; k < Pre; ++k) Add(Top + std::ptrdiff_t(k) * Stride);
    i64 Slot = 0;  // i mod (r + 1)
    for (i64 i = 0; i < N; ++i) {
        u32* Row = Top + std::ptrdiff_t(i) * Stride;
        u32* Saved = Ring + std::ptrdiff_t(Slot) * Width;  // row i - r - 1, then row i
        if (i - r - 1 >= 0) Subtract(Saved);
        if (i + r < N) Add(Top + std::ptrdiff_t(i + r) * Stride);
        for (int g = 0; g < Groups; ++g) {
            const __m128i Original = Load(Row + 4 * g);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Saved + 4 * g), Original);
            const __m128i qlo = Quotient(Sums[2 * g], Mul, Shift);
            const __m128i qhi = Quotient(Sums[2 * g + 1], Mul, Shift);
            const __m128i v = _mm_and_si128(_mm_packus_epi16(qlo, qhi), Mask);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + 4 * g), v);
        }
        if (++Slot == r + 1) Slot = 0;
    }
}

// Columns [0, Width) from Top, Width a multiple of four: strips of sixteen,
// then one narrower strip for the rest.
// Each strip filters only its stretches of rows with something lit.
template <int Groups>
void FilterLitStrip(u32* Top, std::ptrdiff_t Stride, i64 N, i64 r, u32* Ring, const TDivisorU16& Div) {
    ForEachLitStretch(TRowsScan(Top, Stride, 4 * Groups), N, r, [&](i64 a, i64 b) {
        FilterStripFixed<Groups>(Top + std::ptrdiff_t(a) * Stride, Stride, b - a, r, Ring, Div);
    });
}

void FilterStrips(u32* Top, std::ptrdiff_t Stride, i64 Width, i64 N, i64 r, u32* Ring,
                  const TDivisorU16& Div) {
    i64 x = 0;
    for (; x + 16 <= Width; x += 16) FilterLitStrip<4>(Top + x, Stride, N, r, Ring, Div);
    switch ((Width - x) / 4) {
        case 3: FilterLitStrip<3>(Top + x, Stride, N, r, Ring, Div); break;
        case 2: FilterLitStrip<2>(Top + x, Stride, N, r, Ring, Div); break;
        case 1: FilterLitStrip<1>(Top + x, Stride, N, r, Ring, Div); break;
        default: break;
    }
}

// Window sums as differences of running sums. Running sums are kept per
// channel modulo 2^16; a window's sum is at most 255 * D <= 65535, so the
// difference of two running sums is the window's sum exactly. Pre holds
// N + 2r + 3 entries of four 16-bit lanes: r + 1 zeros (the sums before the
// span), the N running sums, then copies of the last (the window cut off at
// the span's end). Output i is Pre[i + 2r + 1] - Pre[i]: no phases, and no
// output waits for the one before it. The zeros at the front are never
// written here: the caller clears them once per pass.
inline __m128i Both(__m128i v) { return _mm_unpacklo_epi64(v, v); }

// Running sums of N pixels, Step pixels apart.
void FillRunningSums(const u32* Src, std::ptrdiff_t Step, i64 N, i64 r, u64* Pre) {
    const __m128i Zero = _mm_setzero_si128();
    u64* Q = Pre + r + 1;
    __m128i Carry = Zero;  // the running sum so far, in both halves
    i64 j = 0;
    if (Step == 1) {
        for (; j + 4 <= N; j += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + j));
            __m128i a = _mm_unpacklo_epi8(v, Zero);  // pixels j, j + 1
            __m128i b = _mm_unpackhi_epi8(v, Zero);  // pixels j + 2, j + 3
            a = _mm_add_epi16(a, _mm_slli_si128(a, 8));
            b = _mm_add_epi16(b, _mm_slli_si128(b, 8));
            b = _mm_add_epi16(b, _mm_shuffle_epi32(a, 0xEE));
            a = _mm_add_epi16(a, Carry);
            b = _mm_add_epi16(b, Carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Q + j), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Q + j + 2), b);
            Carry = _mm_shuffle_epi32(b, 0xEE);
        }
    }
    for (; j < N; ++j) {
        Carry = _mm_add_epi16(Carry, Both(Widen(Src[std::ptrdiff_t(j) * Step])));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Q + j), Carry);
    }
    for (i64 k = 0; k <= r; k += 2) _mm_storeu_si128(reinterpret_cast<__m128i*>(Q + N + k), Carry);
}

// The N outputs from the running sums, Step pixels apart.
void EmitWindowSums(const u64* Pre, u32* Dst, std::ptrdiff_t Step, i64 N, i64 r,
                    const TDivisorU16& Div) {
    const __m128i Mul = _mm_set1_epi16(short(Div.Mul));
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Mask = _mm_set1_epi32(int(ColourMask));
    const u64* Lo = Pre;
    const u64* Hi = Pre + 2 * r + 1;
    auto Load = [](const u64* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    i64 i = 0;
    for (; i + 4 <= N; i += 4) {
        const __m128i q0 = Quotient(_mm_sub_epi16(Load(Hi + i), Load(Lo + i)), Mul, Shift);
        const __m128i q1 = Quotient(_mm_sub_epi16(Load(Hi + i + 2), Load(Lo + i + 2)), Mul, Shift);
        const __m128i v = _mm_and_si128(_mm_packus_epi16(q0, q1), Mask);
        if (Step == 1) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), v);
        } else {
            u32* d = Dst + std::ptrdiff_t(i) * Step;
            d[0] = u32(_mm_cvtsi128_si32(v));
            d[Step] = u32(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 0x55)));
            d[2 * Step] = u32(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 0xAA)));
            d[3 * Step] = u32(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 0xFF)));
        }
    }
    for (; i < N; ++i) {
        const __m128i s = _mm_sub_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Hi + i)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Lo + i)));
        const __m128i q = Quotient(s, Mul, Shift);
        Dst[std::ptrdiff_t(i) * Step] = u32(_mm_cvtsi128_si32(_mm_packus_epi16(q, Zero))) & ColourMask;
    }
}

// One span of N pixels, Step apart, filtered in place through Pre.
void FilterSpanRunning(u32* First, std::ptrdiff_t Step, i64 N, i64 r, u64* Pre,
                       const TDivisorU16& Div) {
    FillRunningSums(First, Step, N, r, Pre);
    EmitWindowSums(Pre, First, Step, N, r, Div);
}

// The same, over the span's lit stretches only.
void FilterLitSpanRunning(u32* First, std::ptrdiff_t Step, i64 N, i64 r, u64* Pre,
                          const TDivisorU16& Div) {
    auto Filter = [&](i64 a, i64 b) {
        FilterSpanRunning(First + std::ptrdiff_t(a) * Step, Step, b - a, r, Pre, Div);
    };
    if (Step == 1)
        ForEachLitStretch(TPixelScan(First), N, r, Filter);
    else
        ForEachLitStretch(TStridedScan(First, Step), N, r, Filter);
}

// Column spans one pixel wide, of 4 * Groups adjacent columns (at most
// sixteen) from Base (row 0), filtered together row by row: lane j is the
// column Base + j with its own span of rows [Top[j], Bottom[j]) (empty when
// Top[j] >= Bottom[j]). The walk covers rows [U0, U1), the union of the
// spans; each lane sees its pixels masked to zero outside its span, which is
// the box filter cut off at the span's ends, and only pixels inside a lane's
// span are changed. Ring holds (r + 1) * 4 * Groups pixels: the masked
// original rows not yet out of every window.
template <int Groups>
void FilterColumnLanes(u32* Base, std::ptrdiff_t Stride, const std::int32_t* Top,
                       const std::int32_t* Bottom, std::int32_t U0, std::int32_t U1, i64 r,
                       u32* Ring, const TDivisorU16& Div) {
    constexpr int Width = 4 * Groups;
    const __m128i Mul = _mm_set1_epi16(short(Div.Mul));
    const __m128i Shift = _mm_cvtsi32_si128(Div.Shift);
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Colour = _mm_set1_epi32(int(ColourMask));
    __m128i Sums[2 * Groups], Tops[Groups], Bottoms[Groups];
    for (auto& v : Sums) v = Zero;
    for (int g = 0; g < Groups; ++g) {
        Tops[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Top + 4 * g));
        Bottoms[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bottom + 4 * g));
    }
    auto Load = [](const u32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    // All ones in the lanes whose span holds row y.
    auto InSpan = [&](int g, __m128i y) {
        return _mm_andnot_si128(_mm_cmpgt_epi32(Tops[g], y), _mm_cmpgt_epi32(Bottoms[g], y));
    };
    auto AddMasked = [&](std::int32_t y) {
        const u32* Row = Base + std::ptrdiff_t(y) * Stride;
        const __m128i yv = _mm_set1_epi32(y);
        for (int g = 0; g < Groups; ++g) {
            const __m128i v = _mm_and_si128(Load(Row + 4 * g), InSpan(g, yv));
            Sums[2 * g] = _mm_add_epi16(Sums[2 * g], _mm_unpacklo_epi8(v, Zero));
            Sums[2 * g + 1] = _mm_add_epi16(Sums[2 * g + 1], _mm_unpackhi_epi8(v, Zero));
        }
    };
    const i64 Rows = i64(U1) - U0;
    const i64 Pre = std::min(r, Rows);
    for (i64 k = 0; k < Pre; ++k) AddMasked(std::int32_t(U0 + k));
    i64 Slot = 0;  // (y - U0) mod (r + 1)
    for (i64 i = 0; i < Rows; ++i) {
        const std::int32_t y = std::int32_t(U0 + i);
        u32* Row = Base + std::ptrdiff_t(y) * Stride;
        u32* Saved = Ring + std::ptrdiff_t(Slot) * Width;  // row y - r - 1, then row y
        if (i - r - 1 >= 0) {
            for (int g = 0; g < Groups; ++g) {
                const __m128i v = Load(Saved + 4 * g);
                Sums[2 * g] = _mm_sub_epi16(Sums[2 * g], _mm_unpacklo_epi8(v, Zero));
                Sums[2 * g + 1] = _mm_sub_epi16(Sums[2 * g + 1], _mm_unpackhi_epi8(v, Zero));
            }
        }
        if (i + r < Rows) AddMasked(std::int32_t(y + r));
        const __m128i yv = _mm_set1_epi32(y);
        for (int g = 0; g < Groups; ++g) {
            const __m128i Original = Load(Row + 4 * g);
            const __m128i In = InSpan(g, yv);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Saved + 4 * g), _mm_and_si128(Original, In));
            const __m128i qlo = Quotient(Sums[2 * g], Mul, Shift);
            const __m128i qhi = Quotient(Sums[2 * g + 1], Mul, Shift);
            const __m128i v = _mm_and_si128(_mm_packus_epi16(qlo, qhi), Colour);
            const __m128i Out = _mm_or_si128(_mm_and_si128(In, v), _mm_andnot_si128(In, Original));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + 4 * g), Out);
        }
        if (++Slot == r + 1) Slot = 0;
    }
}

// Rows of a group of lanes (as FilterColumnLanes takes them, element i the
// row U0 + i): lit when a lane has a lit pixel inside its own span.
struct TLaneScan : TLitLoops<TLaneScan> {
    const u32* Base;
    std::ptrdiff_t Stride;
    int Groups;
    std::int32_t U0;
    __m128i Tops[4], Bottoms[4];
    TLaneScan(const u32* First, std::ptrdiff_t RowStride, int G, const std::int32_t* Top,
              const std::int32_t* Bottom, std::int32_t FirstRow)
        : Base(First), Stride(RowStride), Groups(G), U0(FirstRow) {
        for (int g = 0; g < Groups; ++g) {
            Tops[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Top + 4 * g));
            Bottoms[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bottom + 4 * g));
        }
    }
    bool Lit(i64 i) const {
        const std::int32_t y = std::int32_t(U0 + i);
        const u32* Row = Base + std::ptrdiff_t(y) * Stride;
        const __m128i Zero = _mm_setzero_si128();
        __m128i v = Zero;
        // A black row needs no masks.
        for (int g = 0; g < Groups; ++g)
            v = _mm_or_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + 4 * g)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, Zero)) == 0xFFFF) return false;
        const __m128i yv = _mm_set1_epi32(y);
        v = Zero;
        for (int g = 0; g < Groups; ++g) {
            const __m128i In = _mm_andnot_si128(_mm_cmpgt_epi32(Tops[g], yv), _mm_cmpgt_epi32(Bottoms[g], yv));
            v = _mm_or_si128(v, _mm_and_si128(In, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + 4 * g))));
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) != 0xFFFF;
    }
};

// One pixel column of a span of rows: what a rectangle leaves over after its
// strips of four, and all of a rectangle narrower than four.
struct TColumnSpan {
    std::int32_t X, Top, Bottom;
};

// Filters the column spans (any order, none overlapping another) in groups
// of up to sixteen adjacent columns: the leftmost column not yet done gives
// its first span, and each of the next fifteen columns joins with its first
// span not yet done when that overlaps the first one's rows. Spans are
// sorted here. Ring holds (r + 1) * 16 pixels; Pre serves surfaces narrower
// than four pixels, span by span.
void FilterColumnSpans(const TPixelSurface& Surface, std::vector<TColumnSpan>& Spans, i64 r,
                       u32* Ring, u64* Pre, const TDivisorU16& Div) {
    std::sort(Spans.begin(), Spans.end(), [](const TColumnSpan& a, const TColumnSpan& b) {
        return a.X != b.X ? a.X < b.X : a.Top < b.Top;
    });
    const std::ptrdiff_t Stride = Surface.Stride;
    const int MaxGroups = int(std::min<std::int32_t>(4, Surface.Width / 4));
    if (MaxGroups == 0) {
        for (const TColumnSpan& c : Spans)
            FilterLitSpanRunning(Surface.Bits + std::ptrdiff_t(c.Top) * Stride + c.X, Stride,
                              i64(c.Bottom) - c.Top, r, Pre, Div);
        return;
    }
    // Spans of one column lie together; Next[k] is the first span not yet
    // done of the column that starts at index k (only read at column starts).
    std::vector<std::size_t> Next(Spans.size());
    for (std::size_t k = 0; k < Spans.size(); ++k) Next[k] = k;
    std::size_t First = 0;  // first column with spans left
    while (First < Spans.size()) {
        if (Next[First] == Spans.size() || Spans[Next[First]].X != Spans[First].X) {
            while (++First < Spans.size() && Spans[First].X == Spans[First - 1].X) {
            }
            continue;
        }
        const TColumnSpan Anchor = Spans[Next[First]++];
        const std::int32_t x0 = Anchor.X;
        const std::int32_t xEnd = std::min(x0 + 4 * MaxGroups, Surface.Width);
        std::int32_t T[16], B[16], Last = x0, U0 = Anchor.Top, U1 = Anchor.Bottom;
        std::size_t Col = First;  // start of the column being looked at
        // Columns are visited left to right; lanes are filled after the base
        // is known.
        TColumnSpan Taken[16];
        int Count = 0;
        Taken[Count++] = Anchor;
        for (;;) {
            std::size_t End = Col;
            while (End < Spans.size() && Spans[End].X == Spans[Col].X) ++End;
            Col = End;
            if (Col == Spans.size() || Spans[Col].X >= xEnd) break;
            const std::size_t n = Next[Col];
            if (n == Spans.size() || Spans[n].X != Spans[Col].X) continue;
            const TColumnSpan& c = Spans[n];
            if (c.Top >= Anchor.Bottom || c.Bottom <= Anchor.Top) continue;
            Taken[Count++] = c;
            ++Next[Col];
            Last = c.X;
            U0 = std::min(U0, c.Top);
            U1 = std::max(U1, c.Bottom);
        }
        const int Groups = (Last - x0) / 4 + 1;
        const std::int32_t Base = std::min(x0, Surface.Width - 4 * Groups);
        for (int j = 0; j < 4 * Groups; ++j) T[j] = B[j] = 0;
        for (int k = 0; k < Count; ++k) {
            T[Taken[k].X - Base] = Taken[k].Top;
            B[Taken[k].X - Base] = Taken[k].Bottom;
        }
        u32* p = Surface.Bits + Base;
        // Only the stretches of rows where some lane has a lit pixel of its
        // own span.
        ForEachLitStretch(TLaneScan(p, Stride, Groups, T, B, U0), i64(U1) - U0, r, [&](i64 a, i64 b) {
            const std::int32_t y0 = std::int32_t(U0 + a), y1 = std::int32_t(U0 + b);
            switch (Groups) {
                case 1: FilterColumnLanes<1>(p, Stride, T, B, y0, y1, r, Ring, Div); break;
                case 2: FilterColumnLanes<2>(p, Stride, T, B, y0, y1, r, Ring, Div); break;
                case 3: FilterColumnLanes<3>(p, Stride, T, B, y0, y1, r, Ring, Div); break;
                default: FilterColumnLanes<4>(p, Stride, T, B, y0, y1, r, Ring, Div); break;
            }
        });
    }
}

#endif  // LUMENFACE_SSE2

// Horizontal span, its lit stretches only: Buffer (N pixels) receives a
// copy of the originals of each.
void FilterRow(u32* First, u32* Buffer, i64 N, i64 r) {
#if LUMENFACE_SSE2
    const TDivisorU16 Div(2 * r + 1);
#endif
    ForEachLitStretch(TPixelScan(First), N, r, [&](i64 a, i64 b) {
        u32* p = First + a;
        std::memcpy(Buffer, p, std::size_t(b - a) * sizeof(u32));
#if LUMENFACE_SSE2
        if (Div.Valid) {
            FilterRowU16(Buffer, p, b - a, r, Div);
            return;
        }
#endif
        FilterSpanAnyScalar(Buffer, p, 1, b - a, r);
    });
}

// Vertical pass over Width adjacent columns starting at Top (N rows each).
// Buffer must hold max(N, min(r + 1, N) * min(Width, StripWidth)) pixels.
void FilterColumns(u32* Top, std::ptrdiff_t Stride, i64 Width, i64 N, i64 r, u32* Buffer) {
#if LUMENFACE_SSE2
    const TDivisorU16 Div(2 * r + 1);
    if (Div.Valid) {
        for (i64 x = 0; x < Width; x += StripWidth) {
            const int w = int(std::min<i64>(StripWidth, Width - x));
            ForEachLitStretch(TRowsScan(Top + x, Stride, w), N, r, [&](i64 a, i64 b) {
                FilterStripU16(Top + x + std::ptrdiff_t(a) * Stride, Stride, w, b - a, r, Buffer, Div);
            });
        }
        return;
    }
#endif
    for (i64 x = 0; x < Width; ++x) {
        u32* Column = Top + x;
        ForEachLitStretch(TStridedScan(Column, Stride), N, r, [&](i64 a, i64 b) {
            u32* p = Column + std::ptrdiff_t(a) * Stride;
            for (i64 i = 0; i < b - a; ++i) Buffer[i] = p[std::ptrdiff_t(i) * Stride];
            FilterSpanAnyScalar(Buffer, p, Stride, b - a, r);
        });
    }
}

// Pixels needed by FilterColumns for a strip set of the given size.
std::size_t ColumnBufferSize(i64 Width, i64 N, i64 r) {
    const i64 RingRows = std::min(r + 1, N);
    return std::size_t(std::max(N, RingRows * std::min<i64>(Width, 64)));
}

// Rectangle clipped to the surface: the blur and the fade never touch memory
// outside it, whatever rectangles they are given.
TRect ClipToSurface(const TRect& R, std::int32_t Width, std::int32_t Height) {
    return Intersection(R, {0, 0, Width, Height});
}

// ---------------------------------------------------------------------------
// Channel scaling.

// floor(c * Num / Den) for every channel value c, saturated at 255 (only
// reached when Num > Den, outside the documented range).
struct TScaleTable {
    std::uint8_t Value[256];
    bool Identity;     // Num == Den: only the top byte changes
    bool HasMul16;     // (c * Mul16) >> 16 gives the same for every c
    std::uint16_t Mul16;
    TScaleTable(u32 Num, u32 Den) : Value{}, Identity(Num == Den), HasMul16(false), Mul16(0) {
        for (u32 c = 0; c < 256; ++c) {
            const u64 v = u64(c) * Num / Den;
            Value[c] = std::uint8_t(v > 255 ? 255 : v);
        }
        if (Identity || Num > Den) return;
        const u64 m0 = (u64(Num) << 16) / Den;
        for (u64 m = m0; m <= m0 + 1 && m <= 0xFFFF; ++m) {
            bool ok = true;
            for (u32 c = 0; c < 256 && ok; ++c) ok = ((c * m) >> 16) == Value[c];
            if (ok) {
                HasMul16 = true;
                Mul16 = std::uint16_t(m);
                return;
            }
        }
    }
};

void ScaleRun(u32* p, u64 Count, const TScaleTable& T) {
    u64 i = 0;
    if (T.Identity) {
        for (; i < Count; ++i) p[i] &= ColourMask;
        return;
    }
#if LUMENFACE_SSE2
    if (T.HasMul16) {
        const __m128i Mul = _mm_set1_epi16(short(T.Mul16));
        const __m128i Zero = _mm_setzero_si128();
        const __m128i Mask = _mm_set1_epi32(int(ColourMask));
        for (; i + 4 <= Count; i += 4) {
            __m128i* q = reinterpret_cast<__m128i*>(p + i);
            const __m128i v = _mm_loadu_si128(q);
            const __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(v, Zero), Mul);
            const __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(v, Zero), Mul);
            _mm_storeu_si128(q, _mm_and_si128(_mm_packus_epi16(lo, hi), Mask));
        }
    }
#endif
    for (; i < Count; ++i) {
        const u32 v = p[i];
        p[i] = (u32(T.Value[(v >> 16) & 0xFF]) << 16) | (u32(T.Value[(v >> 8) & 0xFF]) << 8) |
               u32(T.Value[v & 0xFF]);
    }
}

}  // namespace

void BoxBlurRow(std::uint32_t* First, std::uint32_t* LineBuffer, std::int32_t Length,
                std::int32_t Radius) {
    if (First == nullptr || LineBuffer == nullptr || Length <= 0 || Radius <= 0) return;
    FilterRow(First, LineBuffer, Length, Radius);
}

void BoxBlurColumn(std::uint32_t* First, std::int32_t Stride, std::uint32_t* LineBuffer,
                   std::int32_t Length, std::int32_t Radius) {
    if (First == nullptr || LineBuffer == nullptr || Length <= 0 || Radius <= 0) return;
    // One column: the ring needs min(r + 1, Length) <= Length pixels.
    FilterColumns(First, Stride, 1, Length, Radius, LineBuffer);
}

namespace {

#if LUMENFACE_SSE2
// Largest span length among the rectangles, clipped; Rows: spans run along
// rows (Right - Left), else along columns of exchanged rectangles.
i64 LongestSpan(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count, bool Rows) {
    i64 Longest = 0;
    for (std::int32_t k = 0; k < Count; ++k) {
        const TRect& C = Rects[k];
        const TRect R = Rows ? ClipToSurface(C, Surface.Width, Surface.Height)
                             : ClipToSurface(TRect{C.Top, C.Left, C.Bottom, C.Right}, Surface.Width,
                                             Surface.Height);
        if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
        Longest = std::max<i64>(Longest, Rows ? i64(R.Right) - R.Left : i64(R.Bottom) - R.Top);
    }
    return Longest;
}
#endif

}  // namespace

void BlurSpans(const TPixelSurface& Surface, const TRect* RowRects, std::int32_t RowCount,
               std::int32_t RowRadius, const TRect* ColRects, std::int32_t ColCount,
               std::int32_t ColRadius) {
    if (Surface.Bits == nullptr) return;
    std::vector<u32> LineBuffer;
#if LUMENFACE_SSE2
    std::vector<u64> Pre;  // running sums, shared by every span of a pass
#endif
    if (RowRadius > 0 && RowCount > 0 && RowRects != nullptr) {
        const i64 r = RowRadius;
#if LUMENFACE_SSE2
        const TDivisorU16 Div(2 * r + 1);
        if (Div.Valid) Pre.assign(std::size_t(LongestSpan(Surface, RowRects, RowCount, true) + 2 * r + 4), 0);
#endif
        for (std::int32_t k = 0; k < RowCount; ++k) {
            const TRect R = ClipToSurface(RowRects[k], Surface.Width, Surface.Height);
            if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
            const i64 N = i64(R.Right) - R.Left;
            u32* First = Surface.Bits + std::ptrdiff_t(R.Top) * Surface.Stride + R.Left;
#if LUMENFACE_SSE2
            if (Div.Valid) {
                for (std::int32_t y = R.Top; y < R.Bottom; ++y, First += Surface.Stride)
                    FilterLitSpanRunning(First, 1, N, r, Pre.data(), Div);
                continue;
            }
#endif
            LineBuffer.resize(std::size_t(N));
            for (std::int32_t y = R.Top; y < R.Bottom; ++y, First += Surface.Stride)
                FilterRow(First, LineBuffer.data(), N, r);
        }
    }
    if (ColRadius > 0 && ColCount > 0 && ColRects != nullptr) {
        const i64 r = ColRadius;
#if LUMENFACE_SSE2
        const TDivisorU16 Div(2 * r + 1);
        // Column spans left over from the strips of four, filtered together
        // after the strips; the ring serves both.
        std::vector<TColumnSpan> Narrow;
        if (Div.Valid) {
            const i64 Longest = LongestSpan(Surface, ColRects, ColCount, false);
            Pre.assign(std::size_t(Longest + 2 * r + 4), 0);
            // A group of narrow spans walks their union: up to the height.
            if (Longest > 0) LineBuffer.resize(std::size_t(std::min<i64>(r + 1, Surface.Height) * 16));
            Narrow.reserve(std::size_t(ColCount) * 2);
        }
#endif
        for (std::int32_t k = 0; k < ColCount; ++k) {
            // Exchanged coordinates: Left..Right are rows, Top..Bottom columns.
            const TRect& C = ColRects[k];
            const TRect R = ClipToSurface(TRect{C.Top, C.Left, C.Bottom, C.Right}, Surface.Width,
                                          Surface.Height);
            if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
            const i64 N = i64(R.Bottom) - R.Top;
            const i64 W = i64(R.Right) - R.Left;
            u32* Top = Surface.Bits + std::ptrdiff_t(R.Top) * Surface.Stride + R.Left;
#if LUMENFACE_SSE2
            if (Div.Valid) {
                // Groups of four columns go row by row in strips; the columns
                // left over (all of a narrow rectangle) one by one.
                const i64 Strips = W & ~i64(3);
                if (Strips > 0)
                    FilterStrips(Top, Surface.Stride, Strips, N, r, LineBuffer.data(), Div);
                for (i64 x = Strips; x < W; ++x)
                    Narrow.push_back({std::int32_t(R.Left + x), R.Top, R.Bottom});
                continue;
            }
#endif
            LineBuffer.resize(ColumnBufferSize(W, N, r));
            FilterColumns(Top, Surface.Stride, W, N, r, LineBuffer.data());
        }
#if LUMENFACE_SSE2
        if (!Narrow.empty()) FilterColumnSpans(Surface, Narrow, r, LineBuffer.data(), Pre.data(), Div);
#endif
    }
}

void ScalePixels(std::uint32_t* Pixels, std::uint32_t Count, std::uint32_t Num, std::uint32_t Den) {
    if (Pixels == nullptr || Count == 0 || Den == 0) return;
    if (Count < 64) {
        // Too short to repay a table: the plain arithmetic, saturated.
        for (u32 i = 0; i < Count; ++i) {
            const u32 v = Pixels[i];
            u32 out = 0;
            for (int sh = 0; sh <= 16; sh += 8) {
                const u64 c = u64((v >> sh) & 0xFF) * Num / Den;
                out |= u32(c > 255 ? 255 : c) << sh;
            }
            Pixels[i] = out;
        }
        return;
    }
    ScaleRun(Pixels, Count, TScaleTable(Num, Den));
}

void ScaleRects(const TPixelSurface& Surface, const TRect* Rects, std::int32_t Count,
                std::uint32_t Num, std::uint32_t Den) {
    if (Surface.Bits == nullptr || Rects == nullptr || Count <= 0 || Den == 0) return;
    const TScaleTable Table(Num, Den);
    for (std::int32_t k = 0; k < Count; ++k) {
        const TRect R = ClipToSurface(Rects[k], Surface.Width, Surface.Height);
        if (R.Right <= R.Left || R.Bottom <= R.Top) continue;
        for (std::int32_t y = R.Top; y < R.Bottom; ++y)
            ScaleRun(Surface.Bits + std::ptrdiff_t(y) * Surface.Stride + R.Left,
                     u64(R.Right - R.Left), Table);
    }
}

}  // namespace lumenface
