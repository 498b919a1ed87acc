// The pixels of a list of runs, kept before a frame is drawn: put back
// after it where it must not change.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Types.h"

namespace lumenface {

class TKeptPixels {
public:
    // Keeps the runs' pixels (inside the surface), row by row, each row made
    // black as soon as it is kept, while it is still in the cache: for pixels
    // that are cleared before they are drawn again. PutBack with the same
    // runs gives every one of them back.
    void KeepAndClear(const TPixelSurface& surface, std::span<const TRect> runs);
    void PutBack(const TPixelSurface& surface, std::span<const TRect> runs) const;

private:
    std::vector<std::uint32_t> Pixels;
};

}  // namespace lumenface
