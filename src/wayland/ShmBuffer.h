// A picture the compositor reads: pixels 0x00RRGGBB (WL_SHM_FORMAT_XRGB8888)
// in a memory file shared with it, as one wl_buffer. Busy from its attach
// until the compositor releases it; its pixels must not change meanwhile.
#pragma once

#include <cstdint>

#include "Types.h"
#include "WaylandHandles.h"

namespace lumenface {

class TShmBuffer {
public:
    // Black pixels; raises EOSError when the memory or the buffer cannot be made.
    TShmBuffer(wl_shm* shm, std::int32_t width, std::int32_t height);
    ~TShmBuffer();
    TShmBuffer(const TShmBuffer&) = delete;
    TShmBuffer& operator=(const TShmBuffer&) = delete;

    wl_buffer* Get() const { return Buffer.get(); }
    TPixelSurface Pixels() const { return {Bits, Width, Height, Width}; }
    bool Busy() const { return InUse; }
    // Attaches it to the surface (it is busy from now on).
    void Attach(wl_surface* surface);

private:
    std::int32_t Width;
    std::int32_t Height;
    std::size_t Bytes;
    std::uint32_t* Bits = nullptr;
    TWlBuffer Buffer;
    bool InUse = false;
};

}  // namespace lumenface
