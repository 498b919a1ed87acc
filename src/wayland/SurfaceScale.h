// How a surface's logical size becomes device pixels. Where the compositor
// offers fractional scale and viewports, the scale is the one it prefers for
// the surface, in 120ths: the frame has round(size x scale / 120) pixels and
// a viewport shows it at the logical size, buffer scale 1. Elsewhere (and
// until the compositor has said its preference) the integer scale of the
// surface's outputs, 120 times, shown as the buffer scale.
#pragma once

#include <cstdint>
#include <functional>

#include "WaylandHandles.h"

namespace lumenface {

class TSurfaceScale {
public:
    static constexpr std::int32_t Unit = 120;  // a scale of 1

    // Calls `changed` when the compositor's preferred scale changes; the
    // managers may be null (the integer scale alone).
    TSurfaceScale(wl_surface* surface, wp_fractional_scale_manager_v1* scales, wp_viewporter* viewporter,
                  std::function<void()> changed);
    TSurfaceScale(const TSurfaceScale&) = delete;
    TSurfaceScale& operator=(const TSurfaceScale&) = delete;

    // The scale in 120ths, from the outputs' integer scale unless the
    // compositor has said what it prefers.
    std::int32_t Current(std::int32_t outputScale) const;
    // Device pixels of a logical length at the scale (in 120ths), half away from zero.
    static std::int32_t Device(std::int32_t logical, std::int32_t scale);
    // Tells the compositor how the next buffer, of the scale, maps onto the
    // logical size.
    void Show(std::int32_t width, std::int32_t height, std::int32_t scale);

private:
    static const wp_fractional_scale_v1_listener Listener;

    wl_surface* Surface;
    TViewport Viewport;
    TFractionalScale Fractional;
    std::function<void()> Changed;
    std::int32_t Preferred = 0;  // 0 until the compositor says
};

}  // namespace lumenface
