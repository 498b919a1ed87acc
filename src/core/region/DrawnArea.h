// Where a frame may hold non-black pixels: a list of boxes, each the
// bounding box of one or more drawn shapes. Lets a frame that starts black
// clear only what the last frame drew instead of every pixel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Types.h"

namespace lumenface {

// A box from 64-bit edges, each held to the 32-bit range.
TRect ClampedBox(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
// The box grown by `by` pixels on each side, held to the 32-bit range.
TRect Grown(const TRect& box, std::int32_t by);

class TDrawnArea {
public:
    // Room for the boxes of a frame of any face from the start, so that a
    // frame with more boxes than the first few (other digits, the hands
    // elsewhere) does not allocate; only more than this many allocates.
    TDrawnArea() {
        Held.reserve(InitialBoxes);
        Growing.reserve(InitialBoxes);
    }
    static constexpr std::size_t InitialBoxes = 256;

    // Adds a box (right and bottom exclusive); an empty or inverted one adds
    // nothing. A box merges with one of the last few held that it overlaps
    // or touches when their bounding box is no larger than the two together
    // (a copy, a box inside another, neighbours in line), so clearing the
    // boxes never covers more than clearing the shapes' boxes one by one.
    // Held boxes may overlap.
    void Add(const TRect& box);
    // Adds what FillPolygon may change for these points (subpixel units,
    // Factor per pixel): a box per band of StripRows pixel rows, each as
    // wide as the polygon's edges within the band, so a slanted shape
    // does not claim its whole bounding box.
    void AddPolygon(const TPoint* points, std::int32_t count, std::int32_t factor);
    static constexpr std::int32_t StripRows = 8;
    static constexpr std::int32_t MaxStripped = 8192;  // rows; taller polygons get one box
    // Every box grows by `by` pixels on each side (merging again).
    void Grow(std::int32_t by);
    // Moves every box into `into` and forgets them.
    void MoveInto(TDrawnArea& into);
    void Clear() { Held.clear(); }

    bool IsEmpty() const { return Held.empty(); }
    std::span<const TRect> Boxes() const { return Held; }

private:
    std::vector<TRect> Held;
    std::vector<TRect> Growing;  // Grow's copy of Held
};

}  // namespace lumenface
