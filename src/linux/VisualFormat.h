// The pixels of a TrueColor visual that is not the frame buffer's own
// 0x00RRGGBB (depth 15, 16 or 30, or 24 with other masks): each channel of
// a frame's pixel scaled to its mask's width and shifted to its place, into
// an XImage of the visual's layout.
#pragma once

#include <cstdint>
#include <string>

#include "Types.h"

#include <X11/Xlib.h>

namespace lumenface {

// One channel's mask: where it lies and how many bits it has.
struct TChannel {
    int Shift = 0;
    int Bits = 0;
    // The channel's 8-bit value at the mask's width and place: the top bits
    // when narrower, the bits repeated when wider (0xFF stays all ones).
    std::uint32_t Place(std::uint32_t value) const;
};

class TVisualFormat {
public:
    // Raises EOSError, naming the visual's class and depth, for any visual
    // but TrueColor of depth 15, 16, 24 or 30 with masks of 1 to 16 bits.
    TVisualFormat(const Visual* visual, int depth);

    // The visual's pixel for a frame buffer pixel 0x00RRGGBB.
    std::uint32_t Pixel(std::uint32_t rgb) const {
        return Red.Place(rgb >> 16 & 0xFF) | Green.Place(rgb >> 8 & 0xFF) | Blue.Place(rgb & 0xFF);
    }
    // Writes the part of the frame (its pixels at the same places) into the
    // image: straight for 16 and 32 bits a pixel in this machine's byte
    // order, through XPutPixel otherwise.
    void Convert(const TPixelSurface& frame, XImage* image, const TRect& part) const;

private:
    TChannel Red, Green, Blue;
};

// "TrueColor", "PseudoColor", ... for a visual's class.
std::string VisualClassName(int visualClass);

}  // namespace lumenface
