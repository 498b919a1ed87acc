#include "ClockFrames.h"

#include <algorithm>
#include <cstring>

namespace lumenface {

TClockFrames::TClockFrames(wl_shm* shm, std::int32_t width, std::int32_t height, const TClockSettings& settings,
                           TCairoCanvasFactory& canvases, TLocale& locale, TClock& clockPort)
    : Width(width),
      Height(height),
      Painter(settings, width, height, canvases, locale, clockPort),
      Tiles(width, height) {
    for (auto& buffer : Buffers) buffer = std::make_unique<TShmBuffer>(shm, width, height);
    // Every tile at most once: no allocation after the first frames.
    const std::size_t tiles = static_cast<std::size_t>((width + TTileCover::TileSize - 1) / TTileCover::TileSize) *
                              static_cast<std::size_t>((height + TTileCover::TileSize - 1) / TTileCover::TileSize);
    Last.reserve(tiles);
    Damage.reserve(tiles);
}

TShmBuffer* TClockFrames::FreeBuffer() {
    for (auto& buffer : Buffers)
        if (!buffer->Busy()) return buffer.get();
    return nullptr;
}

void TClockFrames::Copy(TShmBuffer& buffer, std::span<const TRect> parts) {
    const TPixelSurface from = Painter.Pixels();
    const TPixelSurface to = buffer.Pixels();
    for (const TRect& part : parts) {
        const std::size_t bytes = static_cast<std::size_t>(part.Width()) * 4;
        for (std::int32_t y = part.Top; y < part.Bottom; ++y)
            std::memcpy(to.Bits + static_cast<std::ptrdiff_t>(y) * to.Stride + part.Left,
                        from.Bits + static_cast<std::ptrdiff_t>(y) * from.Stride + part.Left, bytes);
    }
}

bool TClockFrames::Draw(wl_surface* surface) {
    TShmBuffer* buffer = FreeBuffer();
    if (!buffer) return false;
    bool known = false;
    try {
        known = Painter.Paint();
    } catch (...) {
        // The renderer's pixels changed where no buffer says: both start anew.
        LastKnown = false;
        for (auto& b : Buffers) b->Frame = -1;
        throw;
    }
    const TRect whole{0, 0, Width, Height};
    Damage.clear();
    if (known) {
        const std::span<const TRect> parts = Tiles.Cover(Painter.Changed());
        Damage.assign(parts.begin(), parts.end());
    } else {
        Damage.push_back(whole);
    }
    // The buffer catches up from the frame it holds: the frame before the
    // last one (both frames' tiles), the last one (this frame's), or none.
    const std::int64_t frame = Frames;
    if (known && LastKnown && buffer->Frame == frame - 2) {
        Copy(*buffer, Last);
        Copy(*buffer, Damage);
    } else if (known && buffer->Frame == frame - 1) {
        Copy(*buffer, Damage);
    } else {
        Copy(*buffer, std::span<const TRect>(&whole, 1));
    }
    buffer->Frame = frame;
    ++Frames;
    // The surface shows the last frame: only this frame's tiles are new.
    if (frame == 0) Damage.assign(1, whole);
    buffer->Attach(surface);
    for (const TRect& r : Damage) wl_surface_damage_buffer(surface, r.Left, r.Top, r.Width(), r.Height());
    LastKnown = known;
    if (known) Last.assign(Damage.begin(), Damage.end());
    return true;
}

bool TClockFrames::Show(wl_surface* surface) {
    if (Frames == 0) return false;
    for (auto& buffer : Buffers) {
        if (buffer->Frame != Frames - 1) continue;
        if (buffer->Busy()) return true;  // attached already and shown
        buffer->Attach(surface);
        wl_surface_damage_buffer(surface, 0, 0, Width, Height);
        return true;
    }
    return false;
}

}  // namespace lumenface
