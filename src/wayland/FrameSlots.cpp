/*
 * Keeps for each buffer the list of picture parts it lacks, and copies them in when that buffer is
 * next used. Changed records a frame's parts against the slots and CatchUp empties one slot's
 * list, so for the same frame Changed has to come first.
 */
#include "FrameSlots.h"

#include <cstring>

namespace lumenface {

// Partial tiles at the right and bottom count as whole ones: 100 x 50 in tiles of 32 gives 4 x 2,
// so 8.
TFrameSlots::TFrameSlots(std::size_t slots, std::int32_t width, std::int32_t height, std::int32_t tileSize)
    : Width(width),
      Height(height),
      Tiles(static_cast<std::size_t>((width + tileSize - 1) / tileSize) *
            static_cast<std::size_t>((height + tileSize - 1) / tileSize)),
      Slots(slots) {
    // Room for every tile once in each list: no allocation per frame.
    for (TSlot& slot : Slots) slot.Missing.reserve(Tiles);
}

void TFrameSlots::Changed(const std::span<const TRect>* parts) {
    for (TSlot& slot : Slots) {
        if (slot.MissingAll) continue;
        // A buffer left out of many frames takes the whole picture once.
        if (!parts || slot.Missing.size() + parts->size() > Tiles) {
            // With 8 tiles, 6 listed and 3 new would make 9, so a full copy takes over.
            slot.MissingAll = true;
            slot.Missing.clear();
        } else {
            slot.Missing.insert(slot.Missing.end(), parts->begin(), parts->end());
        }
    }
}

void TFrameSlots::CatchUp(std::size_t index, const TPixelSurface& frame, const TPixelSurface& pixels) {
    TSlot& slot = Slots[index];
    const TRect whole{0, 0, Width, Height};
    const std::span<const TRect> parts = slot.MissingAll ? std::span<const TRect>(&whole, 1) : slot.Missing;
    for (const TRect& part : parts) {
        // Four bytes a pixel.
        const std::size_t bytes = static_cast<std::size_t>(part.Width()) * 4;
        for (std::int32_t y = part.Top; y < part.Bottom; ++y)
            std::memcpy(pixels.Bits + static_cast<std::ptrdiff_t>(y) * pixels.Stride + part.Left,
                        frame.Bits + static_cast<std::ptrdiff_t>(y) * frame.Stride + part.Left, bytes);
    }
    slot.Missing.clear();
    slot.MissingAll = false;
}

}  // namespace lumenface
