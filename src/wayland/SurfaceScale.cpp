/*
 * Keeps every scale in 120ths, whether it is the compositor's fractional preference or the
 * outputs' integer scale, so that sizes are computed one way. Which of the two ways is used to
 * show the picture depends on whether a viewport was made.
 */
#include "SurfaceScale.h"

#include <utility>

namespace lumenface {

const wp_fractional_scale_v1_listener TSurfaceScale::Listener = {
    .preferred_scale =
        [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
            TSurfaceScale& s = *static_cast<TSurfaceScale*>(data);
            // Zero would mean no preference here, and a repeated value would cause a needless
            // layout.
            if (scale == 0 || static_cast<std::int32_t>(scale) == s.Preferred) return;
            s.Preferred = static_cast<std::int32_t>(scale);
            s.Changed();
        },
};

TSurfaceScale::TSurfaceScale(wl_surface* surface, wp_fractional_scale_manager_v1* scales,
                             wp_viewporter* viewporter, std::function<void()> changed)
    : Surface(surface), Changed(std::move(changed)) {
    // Both or neither: a frame of fractional scale can be shown at its logical size only through a
    // viewport.
    if (!scales || !viewporter) return;
    Viewport.reset(wp_viewporter_get_viewport(viewporter, surface));
    Fractional.reset(wp_fractional_scale_manager_v1_get_fractional_scale(scales, surface));
    wp_fractional_scale_v1_add_listener(Fractional.get(), &Listener, this);
}

std::int32_t TSurfaceScale::Current(std::int32_t outputScale) const {
    return Fractional && Preferred > 0 ? Preferred : outputScale * Unit;
}

std::int32_t TSurfaceScale::Device(std::int32_t logical, std::int32_t scale) {
    // Multiplied in 64 bits so the product cannot overflow. A length of 535 at 150 gives 80250,
    // plus 60 is 80310, and dividing by 120 gives 669 for the exact 668.75.
    const std::int64_t scaled = static_cast<std::int64_t>(logical) * scale;
    return static_cast<std::int32_t>((scaled + Unit / 2) / Unit);
}

void TSurfaceScale::Show(std::int32_t width, std::int32_t height, std::int32_t scale) {
    // Without a viewport the scale is a whole multiple of 120, so the division is exact: 240 gives
    // a buffer scale of 2.
    if (Viewport) wp_viewport_set_destination(Viewport.get(), width, height);
    else wl_surface_set_buffer_scale(Surface, scale / Unit);
}

}  // namespace lumenface
