/*
 * Tracks which tiles may hold light through one frame. Start seeds the set and remembers it, the
 * drawing reports add to it, and Settle reads the touched tiles back from the surface to drop
 * those gone black. The blur's area grows from the set as it stands, so what was drawn must be
 * reported first. The plain run list is rebuilt only at the start and in Settle, so it does not
 * show tiles added in between.
 */
#include "LitTiles.h"

#include <algorithm>
#include <utility>

#include "Sse2.h"

namespace lumenface {

bool AnyLit(const TPixelSurface& surface, const TRect& box) {
    const std::int32_t width = box.Right - box.Left;
    for (std::int32_t y = box.Top; y < box.Bottom; ++y) {
        const std::uint32_t* row = surface.Bits + static_cast<std::ptrdiff_t>(y) * surface.Stride + box.Left;
        // The whole row at once, so the loop needs no branch per pixel.
        std::uint32_t any = 0;
        std::int32_t x = 0;
#if LUMENFACE_SSE2
        __m128i v = _mm_setzero_si128();
        for (; x + 4 <= width; x += 4) v = _mm_or_si128(v, LoadPixels(row + x));
        // A zero pixel sets its four mask bits, so 0xFFFF means all four gathered lanes stayed 0.
        any = _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF ? 0 : 1;
#endif
        // Takes what the blocks of four leave: of 10 pixels, the last two; without SSE2, the whole
        // row.
        for (; x < width; ++x) any |= row[x];
        if (any != 0) return true;
    }
    return false;
}

TLitTiles::TLitTiles(std::int32_t width, std::int32_t height, std::int32_t tileSize)
    : Width(width),
      Height(height),
      Lit(width, height, tileSize),
      Before(width, height, tileSize),
      Touched(width, height, tileSize),
      Next(width, height, tileSize),
      Grown(width, height, tileSize) {
    const std::size_t tiles =
        static_cast<std::size_t>(Lit.TilesFor(width)) * static_cast<std::size_t>(Lit.TilesFor(height));
    for (std::vector<TRect>* runs : {&LitRuns, &AreaRows, &AreaColumns, &ReadRuns, &ChangedTiles})
        runs->reserve(tiles / 2 + 1);
}

void TLitTiles::Start(const TDrawnArea* lit) {
    Lit.Clear();
    Touched.Clear();
    ReadAll = lit == nullptr;
    if (ReadAll) {
        Lit.Add({0, 0, Width, Height});
    } else {
        for (const TRect& box : lit->Boxes()) Lit.Add(box);
    }
    // Copied before any drawing is reported, so Settle can tell a tile that went dark from one
    // that was never lit.
    Before = Lit;
    Lit.Runs(LitRuns);
}

void TLitTiles::Drew(std::span<const TRect> boxes) {
    for (const TRect& box : boxes) {
        Lit.Add(box);
        Touched.Add(box);
    }
}

void TLitTiles::Changed(std::span<const TRect> boxes) {
    for (const TRect& box : boxes) Touched.Add(box);
}

void TLitTiles::ChangedColumns(std::span<const TRect> columns) {
    for (const TRect& c : columns) Touched.Add({c.Top, c.Left, c.Bottom, c.Right});
}

void TLitTiles::BlurArea(std::int32_t radius) {
    const std::int32_t reach = Lit.TilesFor(radius);
    Grown = Lit;
    Grown.Grow(reach, 0);
    Grown.Runs(AreaRows);
    Grown = Lit;
    // The column pass reads what the row pass has already spread sideways, so its area grows along
    // both axes.
    Grown.Grow(reach, reach);
    Grown.ColumnRuns(AreaColumns);
}

void TLitTiles::Settle(const TPixelSurface& surface) {
    Next.Clear();
    ChangedTiles.clear();
    if (ReadAll) {
        Lit.Runs(ReadRuns);
    } else {
        // Tiles the frame did not change keep what was known of them.
        Lit.Runs(ReadRuns, &Touched);
        // Must come before ReadRuns is filled again with the touched tiles, which are the only
        // ones read from the surface here.
        for (const TRect& run : ReadRuns) Next.Add(run);
        Touched.Runs(ReadRuns);
    }
    for (const TRect& run : ReadRuns) SettleRun(surface, run);
    std::swap(Lit, Next);
    Lit.Runs(LitRuns);
}

void TLitTiles::SettleRun(const TPixelSurface& surface, const TRect& run) {
    const std::int32_t size = Lit.TileSize();
    for (std::int32_t left = run.Left; left < run.Right; left += size) {
        // The last tile may be narrower: a run from 64 to 100 with size 32 gives 64 to 96, then 96
        // to 100.
        const TRect tile{left, run.Top, std::min(left + size, run.Right), run.Bottom};
        const bool lit = AnyLit(surface, tile);
        if (lit) Next.Add(tile);
        // With ReadAll the untouched tiles are read too, so being read does not prove a change.
        const bool changed = !ReadAll || Touched.Touches(tile);
        if (!changed || !(lit || Before.Touches(tile))) continue;
        // Tiles next to each other along the run make one box.
        TRect* last = ChangedTiles.empty() ? nullptr : &ChangedTiles.back();
        if (last && last->Top == tile.Top && last->Right == tile.Left) last->Right = tile.Right;
        else ChangedTiles.push_back(tile);
    }
}

void TLitTiles::ChangedInto(TDrawnArea& into) const {
    for (const TRect& box : ChangedTiles) into.Add(box);
}

void TLitTiles::LitInto(TDrawnArea& into) const {
    for (const TRect& run : LitRuns) into.Add(run);
}

}  // namespace lumenface
