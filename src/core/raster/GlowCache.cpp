// The glow cache: the last frame's blur kept in tiles, so a frame that
// differs from it in a few places is blurred only near those places.
//
// The rule it must match: BlurSpans(surface, rows, radius, columns, radius)
// over the whole frame, every call. tests/core/raster/GlowCacheTest.cpp
// holds it to that frame by frame (EveryFrameMatchesTheWholeBlur and the
// cases of black tiles, changed sets and wider buffers), blurring a copy of
// each frame whole through BlurSpans and comparing every pixel.
#include "GlowCache.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "FX.h"
#include "Sse2.h"

namespace lumenface {
namespace {

constexpr std::int32_t T = TGlowCache::TileSize;
static_assert(T == 16, "a whole tile row is tested and compared as sixteen pixels");

// The rows of a tile in the frame. A whole tile row is compared, tested
// and copied inline: a call per row would cost more than the row.
struct TTileRows {
    std::uint32_t* Pixels;  // the tile's first pixel in the frame
    std::ptrdiff_t Stride;
    std::int32_t Width, Height;

    TTileRows(const TPixelSurface& surface, const TRect& box)
        : Pixels(surface.Bits + std::ptrdiff_t(box.Top) * surface.Stride + box.Left),
          Stride(surface.Stride),
          Width(box.Width()),
          Height(box.Height()) {}

    // Calls Row(pixels, y, width) for the first `rows` rows, width a
    // constant for a whole tile row, until it returns false; whether every
    // row was done. Row y of a tile's slot starts y * T pixels in.
    template <typename TRow>
    bool Each(TRow row, std::int32_t rows = T) const {
        std::uint32_t* pixels = Pixels;
        for (std::int32_t y = 0; y < std::min(rows, Height); ++y, pixels += Stride) {
            const bool more = Width == T ? row(pixels, y, std::integral_constant<std::int32_t, T>{})
                                         : row(pixels, y, Width);
            if (!more) return false;
        }
        return true;
    }
};

// Whether the pixels of a row are all zero.
template <typename TWidth>
bool AllZero(const std::uint32_t* p, TWidth width) {
#if LUMENFACE_SSE2
    if constexpr (!std::is_same_v<TWidth, std::int32_t>) return Black16(p);
#endif
    std::uint32_t any = 0;
    for (std::int32_t i = 0; i < width; ++i) any |= p[i];
    return any == 0;
}

// Whether the pixels of a row equal the kept ones.
template <typename TWidth>
bool Same(const std::uint32_t* a, const std::uint32_t* b, TWidth width) {
#if LUMENFACE_SSE2
    if constexpr (!std::is_same_v<TWidth, std::int32_t>) {
        const auto same = [&](int k) {
            return _mm_cmpeq_epi32(LoadPixels(a + 4 * k), LoadPixels(b + 4 * k));
        };
        const __m128i low = _mm_and_si128(same(0), same(1));
        const __m128i high = _mm_and_si128(same(2), same(3));
        return _mm_movemask_epi8(_mm_and_si128(low, high)) == 0xFFFF;
    }
#endif
    return std::memcmp(a, b, std::size_t(width) * 4) == 0;
}

}  // namespace

// A mask is sixteen 32-bit words: compared as a whole tile row of pixels.
bool TGlowCache::TMask::operator==(const TMask& other) const {
    static_assert(sizeof(TMask) == T * sizeof(std::uint32_t));
    return Same(reinterpret_cast<const std::uint32_t*>(this),
                reinterpret_cast<const std::uint32_t*>(&other),
                std::integral_constant<std::int32_t, T>{});
}

namespace {

std::int32_t Count(const std::vector<TRect>& rects) {
    return static_cast<std::int32_t>(rects.size());
}

// Calls span(a, b) for the pieces of the span [first, end) that hold every
// wanted tile's outputs exactly: runs of wanted tiles along the span, each
// widened by the radius and cut to the span, overlapping ones merged. A
// window of the radius around a wanted pixel then lies inside its piece, or
// is cut by the span's own ends, so the piece filters it as the span would.
template <typename TWanted, typename TSpan>
void AddPieces(std::int32_t first, std::int32_t end, std::int32_t radius, TWanted wanted,
               TSpan span) {
    std::int32_t pieceFirst = 0, pieceEnd = -1;
    const std::int32_t lastTile = (end - 1) / T;
    for (std::int32_t t = first / T; t <= lastTile; ++t) {
        if (!wanted(t)) continue;
        std::int32_t last = t;
        while (last < lastTile && wanted(last + 1)) ++last;
        const std::int32_t a = std::max(first, std::max(t * T, first) - radius);
        const std::int32_t b = std::min(end, std::min((last + 1) * T, end) + radius);
        if (pieceEnd >= a) {
            pieceEnd = b;
        } else {
            if (pieceEnd > pieceFirst) span(pieceFirst, pieceEnd);
            pieceFirst = a;
            pieceEnd = b;
        }
        t = last;
    }
    if (pieceEnd > pieceFirst) span(pieceFirst, pieceEnd);
}

// Joins pieces [begin, end) of the columns (x and y exchanged) that hold the
// same rows in neighbouring columns: wider strips filter faster.
void JoinAcross(std::vector<TRect>& pieces, std::size_t begin) {
    const auto first = pieces.begin() + static_cast<std::ptrdiff_t>(begin);
    std::sort(first, pieces.end(), [](const TRect& a, const TRect& b) {
        return a.Left != b.Left     ? a.Left < b.Left
               : a.Right != b.Right ? a.Right < b.Right
                                    : a.Top < b.Top;
    });
    auto out = first;
    for (auto p = first; p != pieces.end(); ++p) {
        if (out != first && out[-1].Left == p->Left && out[-1].Right == p->Right &&
            out[-1].Bottom == p->Top)
            out[-1].Bottom = p->Bottom;
        else
            *out++ = *p;
    }
    pieces.erase(out, pieces.end());
}

}  // namespace

void TGlowCache::Reset() {
    Width = Height = Radius = -1;
    Before.clear();
    Before.shrink_to_fit();
    After.clear();
    After.shrink_to_fit();
}

void TGlowCache::Resize(const TPixelSurface& surface, std::int32_t radius) {
    if (surface.Width == Width && surface.Height == Height && radius == Radius) return;
    Width = surface.Width;
    Height = surface.Height;
    Radius = radius;
    TilesX = (Width + T - 1) / T;
    TilesY = (Height + T - 1) / T;
    const std::size_t tiles = std::size_t(TilesX) * std::size_t(TilesY);
    KeptMask.assign(tiles, {});
    Slot.assign(tiles, NoSlot);
    Kept.assign(tiles, 0);
    State.assign(tiles, 0);
    Mask.assign(tiles, {});
    Before.clear();
    After.clear();
    FreeSlots.clear();
    KeptReach.clear();
    Marked.clear();
}

TRect TGlowCache::TileRect(std::int32_t tile) const {
    const std::int32_t left = tile % TilesX * T, top = tile / TilesX * T;
    return {left, top, std::min(left + T, Width), std::min(top + T, Height)};
}

void TGlowCache::Touch(std::int32_t tile) {
    if (State[tile] & InReach) return;
    State[tile] |= InReach;
    Mask[tile] = {};
    Reach.push_back(tile);
    Marked.push_back(tile);
}

template <typename TPart>
void TGlowCache::ForEachTilePart(const TRect& box, TPart part) {
    const auto [left, top, right, bottom] = Intersection(box, {0, 0, Width, Height});
    if (left >= right || top >= bottom) return;
    for (std::int32_t ty = top / T; ty <= (bottom - 1) / T; ++ty) {
        const std::int32_t y0 = std::max(top, ty * T), y1 = std::min(bottom, (ty + 1) * T);
        for (std::int32_t tx = left / T; tx <= (right - 1) / T; ++tx) {
            const std::int32_t x0 = std::max(left, tx * T), x1 = std::min(right, (tx + 1) * T);
            const std::int32_t tile = ty * TilesX + tx;
            Touch(tile);
            part(Mask[tile], x0 - tx * T, x1 - tx * T, y0 - ty * T, y1 - ty * T);
        }
    }
}

namespace {

std::uint16_t Bits(std::int32_t from, std::int32_t to) {
    return static_cast<std::uint16_t>(((1u << (to - from)) - 1) << from);
}

}  // namespace

void TGlowCache::MarkRows(const TRect& rect) {
    ForEachTilePart(rect, [](TMask& mask, std::int32_t x0, std::int32_t x1, std::int32_t y0,
                             std::int32_t y1) {
        const std::uint16_t bits = Bits(x0, x1);
        for (std::int32_t y = y0; y < y1; ++y) mask.Rows[y] |= bits;
    });
}

void TGlowCache::MarkColumns(const TRect& rect) {
    // Columns rectangles are mostly narrow: a word per column of the tile.
    ForEachTilePart({rect.Top, rect.Left, rect.Bottom, rect.Right},
                    [](TMask& mask, std::int32_t x0, std::int32_t x1, std::int32_t y0,
                       std::int32_t y1) {
                        const std::uint16_t bits = Bits(y0, y1);
                        for (std::int32_t x = x0; x < x1; ++x) mask.Columns[x] |= bits;
                    });
}

std::uint32_t* TGlowCache::SlotOf(std::vector<std::uint32_t>& pool, std::int32_t tile) {
    return pool.data() + std::size_t(Slot[tile]) * T * T;
}

bool TGlowCache::TakeKeptOutput(const TPixelSurface& surface, std::int32_t tile) {
    const TTileRows rows(surface, TileRect(tile));
    const std::uint32_t* before = SlotOf(Before, tile);
    const std::uint32_t* after = SlotOf(After, tile);
    const bool black = Kept[tile] & BlackBefore;
    const bool put = (Kept[tile] & (BlackBefore | BlackAfter)) != (BlackBefore | BlackAfter);
    std::int32_t done = 0;
    const bool same = rows.Each([&](std::uint32_t* p, std::int32_t y, auto width) {
        if (black ? !AllZero(p, width) : !Same(p, before + y * T, width)) return false;
        if (put) std::memcpy(p, after + y * T, std::size_t(width) * 4);
        ++done;
        return true;
    });
    if (same) {
        if (put) State[tile] |= Output;
        return true;
    }
    // The rows already given the output held the input: put it back.
    if (put) Load(surface, tile, Before, done);
    return false;
}

bool TGlowCache::Store(const TPixelSurface& surface, std::int32_t tile,
                       std::vector<std::uint32_t>& pool) {
    std::uint32_t* kept = SlotOf(pool, tile);
    bool black = true;
    TTileRows(surface, TileRect(tile)).Each([&](std::uint32_t* p, std::int32_t y, auto width) {
        std::memcpy(kept + y * T, p, std::size_t(width) * 4);
        black = black && AllZero(p, width);
        return true;
    });
    return black;
}

void TGlowCache::Load(const TPixelSurface& surface, std::int32_t tile,
                      std::vector<std::uint32_t>& pool, std::int32_t rows) {
    const std::uint32_t* kept = SlotOf(pool, tile);
    TTileRows(surface, TileRect(tile))
        .Each(
            [&](std::uint32_t* p, std::int32_t y, auto width) {
                std::memcpy(p, kept + y * T, std::size_t(width) * 4);
                return true;
            },
            rows);
}

void TGlowCache::MarkWritten(const TRect& box) {
    for (std::int32_t ty = box.Top / T; ty <= (box.Bottom - 1) / T; ++ty)
        for (std::int32_t tx = box.Left / T; tx <= (box.Right - 1) / T; ++tx)
            State[ty * TilesX + tx] |= Written;
}

std::int32_t TGlowCache::Acquire() {
    if (!FreeSlots.empty()) {
        const std::int32_t slot = FreeSlots.back();
        FreeSlots.pop_back();
        return slot;
    }
    const auto slot = static_cast<std::int32_t>(Before.size() / (T * T));
    Before.resize(Before.size() + T * T);
    After.resize(Before.size());
    return slot;
}

void TGlowCache::Release(std::int32_t tile) {
    FreeSlots.push_back(Slot[tile]);
    Slot[tile] = NoSlot;
}

void TGlowCache::FindDirty(const TPixelSurface& surface) {
    for (const std::int32_t tile : Reach) {
        if (Slot[tile] != NoSlot && KeptMask[tile] == Mask[tile] && TakeKeptOutput(surface, tile))
            continue;
        DirtyTiles.push_back(tile);
        if (Slot[tile] == NoSlot) Slot[tile] = Acquire();
        Kept[tile] = Store(surface, tile, Before) ? BlackBefore : 0;
        KeptMask[tile] = Mask[tile];
    }
    // A tile the sets left changes what its neighbours' spans hold.
    for (const std::int32_t tile : KeptReach) {
        if (State[tile] & InReach) continue;
        DirtyTiles.push_back(tile);
        Release(tile);
    }
}

void TGlowCache::MarkRecompute() {
    const std::int32_t reach = (Radius + T - 1) / T;  // in tiles
    Recomputed.clear();
    for (const std::int32_t tile : DirtyTiles) {
        const std::int32_t tx = tile % TilesX, ty = tile / TilesX;
        for (std::int32_t ny = std::max(ty - reach, 0); ny <= std::min(ty + reach, TilesY - 1);
             ++ny)
            for (std::int32_t nx = std::max(tx - reach, 0); nx <= std::min(tx + reach, TilesX - 1);
                 ++nx) {
                const std::int32_t n = ny * TilesX + nx;
                if ((State[n] & InReach) && !(State[n] & Recompute)) {
                    State[n] |= Recompute;
                    Recomputed.push_back(n);
                }
            }
    }
    // The column pass of a recomputed tile reads the row pass up to the
    // radius above and below it.
    for (const std::int32_t tile : Recomputed) {
        const std::int32_t tx = tile % TilesX, ty = tile / TilesX;
        for (std::int32_t ny = std::max(ty - reach, 0); ny <= std::min(ty + reach, TilesY - 1);
             ++ny) {
            const std::int32_t n = ny * TilesX + tx;
            if (!(State[n] & NearRecompute)) {
                State[n] |= NearRecompute;
                Marked.push_back(n);
            }
        }
    }
}

void TGlowCache::BuildPieces(std::span<const TRect> rects, bool exchanged, std::uint8_t wanted,
                             std::vector<TRect>& pieces) {
    pieces.clear();
    // In the rectangles' own terms: spans run along x, lines along y; the
    // columns' rectangles have frame x and y exchanged.
    const std::int32_t along = exchanged ? Height : Width, across = exchanged ? Width : Height;
    for (const TRect& rect : rects) {
        const auto [first, top, end, bottom] = Intersection(rect, {0, 0, along, across});
        if (first >= end || top >= bottom) continue;
        const std::size_t begin = pieces.size();
        for (std::int32_t band = top / T; band <= (bottom - 1) / T; ++band) {
            const std::int32_t l0 = std::max(top, band * T), l1 = std::min(bottom, (band + 1) * T);
            AddPieces(
                first, end, Radius,
                [&](std::int32_t t) {
                    const std::int32_t tile = exchanged ? t * TilesX + band : band * TilesX + t;
                    return (State[tile] & wanted) != 0;
                },
                [&](std::int32_t a, std::int32_t b) { pieces.push_back({a, l0, b, l1}); });
        }
        if (exchanged) JoinAcross(pieces, begin);
    }
}

void TGlowCache::Blur(const TPixelSurface& surface, std::span<const TRect> rows,
                      std::span<const TRect> columns, std::int32_t radius) {
    if (radius <= 0) return;
    Resize(surface, radius);
    Reach.clear();
    DirtyTiles.clear();
    for (const TRect& rect : rows) MarkRows(rect);
    for (const TRect& rect : columns) MarkColumns(rect);
    FindDirty(surface);
    MarkRecompute();

    const bool whole = Recomputed.size() == Reach.size();
    if (!whole && !Recomputed.empty()) {
        // A row piece must hold the rows the column pass of a recomputed
        // tile reads; a column piece, the recomputed tiles.
        BuildPieces(rows, false, NearRecompute, RowPieces);
        BuildPieces(columns, true, Recompute, ColumnPieces);
        for (const TRect& piece : RowPieces) MarkWritten(piece);
        for (const TRect& piece : ColumnPieces)
            MarkWritten({piece.Top, piece.Left, piece.Bottom, piece.Right});
    }
    // Tiles given their kept output early that are blurred again, or that a
    // piece reads, need their input back first.
    for (const std::int32_t tile : Reach)
        if ((State[tile] & Output) && (State[tile] & (Recompute | Written))) {
            Load(surface, tile, Before);
            State[tile] &= ~Output;
        }
    if (whole)
        BlurSpans(surface, rows.data(), static_cast<std::int32_t>(rows.size()), radius,
                  columns.data(), static_cast<std::int32_t>(columns.size()), radius, Blurring);
    else if (!Recomputed.empty())
        BlurSpans(surface, RowPieces.data(), Count(RowPieces), radius, ColumnPieces.data(),
                  Count(ColumnPieces), radius, Blurring);

    // Every tile not blurred again must end with its kept output, which is
    // what it would blur to. It holds it already, or held it all along
    // (black in, black out), unless a piece wrote there.
    for (const std::int32_t tile : Reach) {
        if (State[tile] & Recompute) {
            if (Store(surface, tile, After))
                Kept[tile] |= BlackAfter;
            else
                Kept[tile] &= ~BlackAfter;
        } else if (State[tile] & Written) {
            Load(surface, tile, After);
        }
    }

    KeptReach.swap(Reach);
    for (const std::int32_t tile : Marked) State[tile] = 0;
    Marked.clear();
}

}  // namespace lumenface
