/*
 * Paints the clock at most once per call and hands the compositor a shared buffer that matches the
 * result. A draw picks a free buffer, paints, records the changed tiles against both buffers,
 * copies in what the chosen one lacks and attaches it with damage. The commit is left to the
 * caller.
 */
#include "ClockFrames.h"

namespace lumenface {

TClockFrames::TClockFrames(wl_shm* shm, std::int32_t width, std::int32_t height, const TClockSettings& settings,
                           TCairoCanvasFactory& canvases, TLocale& locale, TClock& clockPort)
    : Width(width),
      Height(height),
      Painter(settings, width, height, canvases, locale, clockPort),
      Cover(width, height),
      Slots(2, width, height, TTileCover::TileSize) {
    for (auto& buffer : Buffers) buffer = std::make_unique<TShmBuffer>(shm, width, height);
    Damage.reserve(static_cast<std::size_t>(width / TTileCover::TileSize + 1) *
                   static_cast<std::size_t>(height / TTileCover::TileSize + 1));
}

TFrameResult TClockFrames::Draw(wl_surface* surface) {
    std::size_t free = 0;
    while (free < Buffers.size() && Buffers[free]->Busy()) ++free;
    // Checked before painting, so a busy return leaves no painted change unrecorded.
    if (free == Buffers.size()) return TFrameResult::Busy;
    bool known = false;
    try {
        known = Painter.Paint();
    } catch (...) {
        Slots.Changed(nullptr);  // the renderer's pixels changed where no buffer says
        throw;
    }
    const TRect whole{0, 0, Width, Height};
    if (known) {
        const std::span<const TRect> parts = Cover.Cover(Painter.Changed());
        // Until something has been attached, even a frame without changes goes on, as the surface
        // has no picture yet.
        if (parts.empty() && Shown) return TFrameResult::Unchanged;
        Slots.Changed(&parts);
        Damage.assign(parts.begin(), parts.end());
    } else {
        Slots.Changed(nullptr);
    }
    if (!known || !Shown) Damage.assign(1, whole);
    TShmBuffer& buffer = *Buffers[free];
    // The slot's list already includes this frame, because Changed ran first.
    Slots.CatchUp(free, Painter.Pixels(), buffer.Pixels());
    buffer.Attach(surface);
    for (const TRect& r : Damage) wl_surface_damage_buffer(surface, r.Left, r.Top, r.Width(), r.Height());
    Shown = true;
    return TFrameResult::Attached;
}

}  // namespace lumenface
