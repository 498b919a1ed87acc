// One surface of the host's: the window (an xdg_toplevel), or the saver's
// cover of one output (an overlay layer surface, or where the compositor has
// no layer shell an xdg_toplevel full screen there). It shows the clock or
// black, at the device resolution of its scale (the one the compositor
// prefers for it where it offers fractional scale; else the output's, or for
// the window the largest of the outputs it is on), a new frame when the tick
// asked for one and the compositor has taken the last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ClockFrames.h"
#include "Outputs.h"
#include "ShmBuffer.h"
#include "SurfaceScale.h"
#include "WaylandHandles.h"

namespace lumenface {

// What every surface draws with.
struct TSurfaceServices {
    wl_compositor* Compositor;
    wl_shm* Shm;
    xdg_wm_base* WmBase;         // null when the compositor has none
    zwlr_layer_shell_v1* Layers;  // null when the compositor has none
    wp_fractional_scale_manager_v1* FractionalScales;  // null when the compositor has none
    wp_viewporter* Viewporter;    // null when the compositor has none
    const std::vector<std::unique_ptr<TOutput>>& Outputs;
    const TClockSettings& Settings;
    TCairoCanvasFactory& Canvases;
    TLocale& Locale;
    TClock& Clock;
};

enum class TSurfaceRole : std::uint8_t { Window, Layer, FullScreenToplevel };

class TSurface {
public:
    // The window when output is null, else the cover of that output (which
    // outlives the surface); raises EOSError when it cannot be made.
    TSurface(TSurfaceServices& services, TSurfaceRole role, TOutput* output);
    ~TSurface();
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    wl_surface* Get() const { return Surface.get(); }
    TOutput* Output() const { return On; }
    // The compositor closed it (the window's close, the output gone).
    bool Closed() const { return WasClosed; }
    // Whether it has shown a picture.
    bool Mapped() const { return HasShown; }
    TSurfaceRole Role() const { return Kind; }

    void ShowClock(bool clock);
    // A frame is due: drawn now, or when the compositor has taken the last.
    void Tick();
    // The scale of its outputs may have changed.
    void Rescale();

private:
    static const wl_surface_listener SurfaceListener;
    static const xdg_surface_listener XdgSurfaceListener;
    static const xdg_toplevel_listener ToplevelListener;
    static const zwlr_layer_surface_v1_listener LayerListener;
    static const wl_callback_listener FrameListener;
    void MakeToplevel();
    void MakeLayer();
    void Configured(std::int32_t width, std::int32_t height);
    std::int32_t OutputScale() const;
    std::int32_t WantedScale() const;
    void Layout();
    void TryDraw();
    void Present();

    TSurfaceServices& Services;
    TSurfaceRole Kind;
    TOutput* On;
    TWlSurface Surface;
    std::unique_ptr<TSurfaceScale> Scaling;
    TXdgSurface Xdg;
    TXdgToplevel Toplevel;
    TLayerSurface Layer;
    TWlCallback FrameCallback;
    std::vector<wl_output*> Entered;  // the outputs the window is on

    bool Clock = false;
    bool WasClosed = false;
    bool HasConfigure = false;
    bool HasShown = false;
    bool Due = false;
    bool FrameFailed = false;
    std::int32_t Width = 0;  // in the compositor's units; device pixels are Scale / 120 times more
    std::int32_t Height = 0;
    std::int32_t Scale = TSurfaceScale::Unit;
    std::int32_t LaidWidth = 0;  // the device size of the pictures
    std::int32_t LaidHeight = 0;
    std::int32_t LaidScale = 0;
    bool LaidClock = false;
    std::unique_ptr<TClockFrames> Frames;
    std::unique_ptr<TShmBuffer> Black;
};

}  // namespace lumenface
