// The glow blur of the last frame, kept in tiles, so a frame that differs
// from it in a few places is blurred only near those places.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "FX.h"
#include "Types.h"

namespace lumenface {

class TGlowCache {
public:
    static constexpr std::int32_t TileSize = 16;

    // Leaves the surface as BlurSpans(surface, rows, radius, columns, radius)
    // would. Each row of a rows rectangle must be a whole run of the rows'
    // pixel set, and each column of a columns rectangle a whole run of the
    // columns' (as TRegion::JoinedRects gives them): the cache compares pixel
    // sets, not how they are cut into rectangles.
    //
    // An output pixel depends only on the pixels and the two sets within the
    // radius of it, so a tile whose pixels and sets within that reach are
    // the same as in the last call gets the last call's output back; only
    // the rest is blurred, through spans cut more than the radius away from
    // anything kept, which gives the same outputs as the whole spans.
    void Blur(const TPixelSurface& surface, std::span<const TRect> rows,
              std::span<const TRect> columns, std::int32_t radius);
    // Forgets the kept frame: the next call blurs everything.
    void Reset();
    // The same, keeping the storage for the next call's kept frame.
    void Forget() { Width = Height = Radius = -1; }

private:
    // Which pixels of a tile lie in the rows and columns sets, a bit each:
    // Rows[y] bit x, Columns[x] bit y.
    struct TMask {
        std::array<std::uint16_t, TileSize> Rows{};
        std::array<std::uint16_t, TileSize> Columns{};
        // Compared once per tile each frame: inline, a vector at a time.
        bool operator==(const TMask& other) const;
    };
    // A tile the sets touch; one blurred again; one whose row pass the column
    // pass of those reads; one a piece of this call writes in; one that holds
    // its kept output already.
    enum : std::uint8_t { InReach = 1, Recompute = 2, NearRecompute = 4, Written = 8, Output = 16 };
    // What is known of a kept tile: its input, or its output, is all zero.
    enum : std::uint8_t { BlackBefore = 1, BlackAfter = 2 };
    static constexpr std::int32_t NoSlot = -1;

    void Resize(const TPixelSurface& surface, std::int32_t radius);
    TRect TileRect(std::int32_t tile) const;
    void Touch(std::int32_t tile);
    // Calls Part(mask, x0, x1, y0, y1) for each tile the box (frame
    // coordinates) touches, with the part inside it in tile coordinates.
    template <typename TPart>
    void ForEachTilePart(const TRect& box, TPart part);
    void MarkRows(const TRect& rect);
    void MarkColumns(const TRect& rect);  // x and y exchanged
    void FindDirty(const TPixelSurface& surface);
    void MarkRecompute();
    // The pieces of the rows rectangles, or of the columns rectangles
    // (exchanged), that cover each tile with a State bit of `wanted`, cut
    // by tile bands (see AddPieces); column pieces joined across.
    void BuildPieces(std::span<const TRect> rects, bool exchanged, std::uint8_t wanted,
                     std::vector<TRect>& pieces);
    void MarkWritten(const TRect& box);
    std::uint32_t* SlotOf(std::vector<std::uint32_t>& pool, std::int32_t tile);
    // When the tile's pixels are the kept input, puts the kept output in
    // their place (noting Output) and says so; leaves them as they were
    // otherwise.
    bool TakeKeptOutput(const TPixelSurface& surface, std::int32_t tile);
    // Keeps the tile's pixels in its slot of the pool; whether all are zero.
    bool Store(const TPixelSurface& surface, std::int32_t tile, std::vector<std::uint32_t>& pool);
    // Puts the first `rows` rows kept in the pool back into the frame.
    void Load(const TPixelSurface& surface, std::int32_t tile, std::vector<std::uint32_t>& pool,
              std::int32_t rows = TileSize);
    std::int32_t Acquire();
    void Release(std::int32_t tile);

    std::int32_t Width = -1, Height = -1, Radius = -1;
    std::int32_t TilesX = 0, TilesY = 0;
    // Per tile: the last call's sets, its slot in the pools, what is known
    // of its kept pixels (BlackBefore, BlackAfter), this call's state bits
    // and sets.
    std::vector<TMask> KeptMask;
    std::vector<std::int32_t> Slot;
    std::vector<std::uint8_t> Kept;
    std::vector<std::uint8_t> State;
    std::vector<TMask> Mask;
    // A slot of TileSize x TileSize pixels per kept tile: its pixels before
    // the blur and after.
    std::vector<std::uint32_t> Before;
    std::vector<std::uint32_t> After;
    std::vector<std::int32_t> FreeSlots;
    // Tiles the sets touch, last call and this one; scratch lists.
    std::vector<std::int32_t> KeptReach;
    std::vector<std::int32_t> Reach;
    std::vector<std::int32_t> DirtyTiles;
    std::vector<std::int32_t> Marked;  // tiles whose State has bits to clear
    std::vector<std::int32_t> Recomputed;
    TBlurBuffers Blurring;  // what the blurs work in, kept from frame to frame
    std::vector<TRect> RowPieces;
    std::vector<TRect> ColumnPieces;
};

}  // namespace lumenface
