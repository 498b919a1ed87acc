// What each of a surface's buffers lacks of the latest frame: the tiles
// changed by every frame since it last took one (all of it after a frame
// whose changes are unknown, or when that list would hold more than every
// tile), so a buffer the compositor held for a while is brought up to date
// by copying those tiles from the renderer's pixels and nothing else.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Types.h"

namespace lumenface {

class TFrameSlots {
public:
    // Slots for pictures of width x height in tiles of tileSize pixels.
    TFrameSlots(std::size_t slots, std::int32_t width, std::int32_t height, std::int32_t tileSize);

    // A frame changed these parts of the picture; all of it when null.
    void Changed(const std::span<const TRect>* parts);
    // Copies into the slot's pixels what it lacks of the frame in `frame`
    // (of the slot's size); it then holds that frame.
    void CatchUp(std::size_t slot, const TPixelSurface& frame, const TPixelSurface& pixels);

private:
    struct TSlot {
        std::vector<TRect> Missing;
        bool MissingAll = true;
    };
    std::int32_t Width;
    std::int32_t Height;
    std::size_t Tiles;
    std::vector<TSlot> Slots;
};

}  // namespace lumenface
