// Where the frame buffer may be lit, tile by tile, for frames with
// afterglow. Such a frame fades, draws and blurs over the last one, so a
// pixel is only ever black for good once its light has faded out; a pixel
// that is black and stays black needs neither the fade nor the blur.
//
// Plain rule: every tile may be lit. The set may leave a tile out only
// where every pixel of it is 0: a tile is marked when the frame may have
// drawn in it, and the tiles a frame changed are read again after it, so
// one whose light is gone drops out. Held there by the twin check
// (tests/common/TwinFrameChecks.h) and tests/core/rendering/LitTilesTest.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "DrawnArea.h"
#include "TileSet.h"
#include "Types.h"

namespace lumenface {

// Whether any pixel of the box (inside the surface) is not 0.
bool AnyLit(const TPixelSurface& surface, const TRect& box);

class TLitTiles {
public:
    // Larger than the tiles of frames drawn in part: what is lit with
    // afterglow is large and changes everywhere in it, and the blur's
    // column pass works best on strips 32 pixels wide.
    static constexpr std::int32_t DefaultTileSize = 32;

    TLitTiles(std::int32_t width, std::int32_t height, std::int32_t tileSize = DefaultTileSize);

    // Starts a frame: the buffer may be lit only within `lit`'s boxes, or,
    // without them, anywhere (every tile is read again after the frame).
    void Start(const TDrawnArea* lit);
    // The tiles that may be lit, as a banded list of runs.
    std::span<const TRect> Runs() const { return LitRuns; }

    // The frame may have made pixels within the boxes non-black.
    void Drew(std::span<const TRect> boxes);
    // The frame changed pixels within the boxes, which only darkens them or
    // spreads light already there (the fade, the blur, a black fill); with
    // x and y exchanged for the columns form.
    void Changed(std::span<const TRect> boxes);
    void ChangedColumns(std::span<const TRect> columns);

    // Where the blur of this frame can change a pixel: the tiles that may be
    // lit grown by the radius along rows (rows form), and along both axes
    // (columns form, x and y exchanged). Pixels outside lie farther than the
    // radius from every lit one, so the blur leaves them black.
    void BlurArea(std::int32_t radius);
    std::span<const TRect> BlurRows() const { return AreaRows; }
    std::span<const TRect> BlurColumns() const { return AreaColumns; }

    // After the frame: reads every tile the frame changed (every tile after
    // a Start without boxes) and keeps those that hold a non-black pixel.
    void Settle(const TPixelSurface& surface);
    // The tiles the frame changed that were lit before it or are after: the
    // others were black and stayed so. Valid after Settle.
    void ChangedInto(TDrawnArea& into) const;
    // The tiles that may be lit, as boxes.
    void LitInto(TDrawnArea& into) const;
    // The tiles lit after Settle that were not when the frame started.
    void NewlyLitRuns(std::vector<TRect>& runs) const { Lit.Runs(runs, &Before); }

private:
    // Reads the tiles of one run: the lit ones into Next, the changed ones
    // that were lit or are now into ChangedTiles.
    void SettleRun(const TPixelSurface& surface, const TRect& run);

    std::int32_t Width, Height;
    TTileSet Lit;      // may be lit
    TTileSet Before;   // Lit when the frame started
    TTileSet Touched;  // drawn or changed this frame
    TTileSet Next;     // Settle's result
    TTileSet Grown;    // BlurArea's
    bool ReadAll = false;
    std::vector<TRect> LitRuns, AreaRows, AreaColumns, ReadRuns;
    std::vector<TRect> ChangedTiles;  // what ChangedInto names, as runs
};

}  // namespace lumenface
