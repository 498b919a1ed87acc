/*
 * Checks a visual once and then converts frame pixels to its layout. The constructor refuses what
 * cannot be drawn on and reduces the three masks to a shift and a width each, which Pixel uses
 * through Place for every pixel that Convert visits. The widths it lets through, 1 to 16 bits, are
 * what keeps the shift counts in Place in range.
 */
#include "VisualFormat.h"

#include <bit>

#include "OSError.h"

#include <X11/Xutil.h>

namespace lumenface {
namespace {

TChannel ChannelOf(unsigned long mask) {
    if (mask == 0) return {};
    return {std::countr_zero(mask), std::popcount(mask)};
}

// Shifted down to bit 0, an unbroken mask shares no bit with its successor: 0xF800 becomes 0x1F,
// and 0x1F & 0x20 is 0, while a mask with a gap such as 0x5 gives 0x5 & 0x6 = 4. A zero mask would
// be shifted by its full width, so the constructor tests the bit count first.
bool Contiguous(unsigned long mask) {
    const unsigned long low = mask >> std::countr_zero(mask);
    return (low & (low + 1)) == 0;
}

bool HostIsLsbFirst() { return std::endian::native == std::endian::little; }

template <typename TOut>
void ConvertRows(const TVisualFormat& format, const TPixelSurface& frame, XImage* image, const TRect& part) {
    for (std::int32_t y = part.Top; y < part.Bottom; ++y) {
        // Stride counts pixels but bytes_per_line counts bytes, so the output is cast only after
        // the row's offset is added.
        const std::uint32_t* in = frame.Bits + static_cast<std::size_t>(y) * frame.Stride;
        auto* out = reinterpret_cast<TOut*>(image->data + static_cast<std::size_t>(y) * image->bytes_per_line);
        for (std::int32_t x = part.Left; x < part.Right; ++x) out[x] = static_cast<TOut>(format.Pixel(in[x]));
    }
}

}  // namespace

std::uint32_t TChannel::Place(std::uint32_t value) const {
    std::uint32_t scaled = 0;
    // 0x80 becomes 0x80 >> 3 = 0x10 at 5 bits, and 0x80 << 2 | 0x80 >> 6 = 0x202 at 10 bits.
    if (Bits <= 8) scaled = value >> (8 - Bits);
    else scaled = (value << (Bits - 8)) | (value >> (16 - Bits));
    return scaled << Shift;
}

std::string VisualClassName(int visualClass) {
    switch (visualClass) {
        case StaticGray: return "StaticGray";
        case GrayScale: return "GrayScale";
        case StaticColor: return "StaticColor";
        case PseudoColor: return "PseudoColor";
        case TrueColor: return "TrueColor";
        case DirectColor: return "DirectColor";
        default: return "class " + std::to_string(visualClass);
    }
}

TVisualFormat::TVisualFormat(const Visual* visual, int depth) {
    const bool depthKnown = depth == 15 || depth == 16 || depth == 24 || depth == 30;
    bool masks = true;
    for (const unsigned long mask : {visual->red_mask, visual->green_mask, visual->blue_mask}) {
        const int bits = std::popcount(mask);
        masks = masks && bits >= 1 && bits <= 16 && Contiguous(mask);
    }
    if (visual->c_class != TrueColor || !depthKnown || !masks)
        throw EOSError(0, "cannot draw on the window's visual 0x" + [&] {
            char id[20];
            std::snprintf(id, sizeof id, "%lx", visual->visualid);
            return std::string(id);
        }() + ", " + VisualClassName(visual->c_class) + " of depth " + std::to_string(depth) +
                              ": the clock draws on TrueColor visuals of depth 15, 16, 24 or 30");
    Red = ChannelOf(visual->red_mask);
    Green = ChannelOf(visual->green_mask);
    Blue = ChannelOf(visual->blue_mask);
}

void TVisualFormat::Convert(const TPixelSurface& frame, XImage* image, const TRect& part) const {
    // The typed writes store whole integers in this machine's byte order, so the image must share
    // it. The image's bits per pixel choose the type, not the visual's depth, as depth 15 is
    // commonly stored in 16 bits and depth 24 in 32.
    const bool native = (image->byte_order == LSBFirst) == HostIsLsbFirst();
    if (native && image->bits_per_pixel == 32) return ConvertRows<std::uint32_t>(*this, frame, image, part);
    if (native && image->bits_per_pixel == 16) return ConvertRows<std::uint16_t>(*this, frame, image, part);
    for (std::int32_t y = part.Top; y < part.Bottom; ++y)
        for (std::int32_t x = part.Left; x < part.Right; ++x)
            XPutPixel(image, x, y, Pixel(frame.Bits[static_cast<std::size_t>(y) * frame.Stride + x]));
}

}  // namespace lumenface
