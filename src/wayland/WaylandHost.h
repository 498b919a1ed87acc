// The Wayland host: the window as an xdg_toplevel, or the saver over every
// output (an overlay layer surface on each, or full-screen toplevels where
// the compositor has no layer shell), the clock on the primary output (the
// one --output names, else the first) and black on the others, outputs
// followed as they come and go.
//
//   main --> ParseHostOptions --> settings --> TWaylandHost::Run
//                                                |
//        +---------------------------------------+
//        v
//   dispatch Wayland events -- configure --> Layout (pictures of the device size)
//        |                 -- frame done --> the frame the tick asked for, if any
//        |                 -- outputs -----> a cover for each, the clock on the primary
//        |                 -- input -------> window: Esc/q; full screen: the saver's rules
//        |                 -- close -------> end (0)
//        v
//   poll(display, signals; until the tick) -- SIGTERM/SIGINT --> end (0)
//        |
//        +-- tick --> the clock's surface: Paint, the changed tiles into the free
//                     buffer, damage of those tiles, commit
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CairoCanvas.h"
#include "IcuLocale.h"
#include "Options.h"
#include "SaverInput.h"
#include "Settings.h"
#include "Signals.h"
#include "SystemClock.h"

#include "Connection.h"
#include "Outputs.h"
#include "SaverPointer.h"
#include "Seat.h"
#include "Surface.h"
#include "WaylandHandles.h"

namespace lumenface {

class TWaylandHost : private TInputSink {
public:
    // Connects and makes the surfaces; raises EWaylandUnavailable.
    TWaylandHost(const THostOptions& options, const TClockSettings& settings, TSignalFd& signals);
    ~TWaylandHost() override;

    // Runs until the run ends; returns the exit code. Message() says why,
    // when there is something to say.
    int Run();
    const std::string& Message() const { return EndMessage; }
    // Whether SIGTERM or SIGINT ended the run.
    bool Stopped() const { return StoppedBySignal; }

private:
    static const wl_registry_listener RegistryListener;
    static const xdg_wm_base_listener WmBaseListener;
    void Global(std::uint32_t name, const char* interface, std::uint32_t version);
    void GlobalGone(std::uint32_t name);
    void DropGoneOutputs();
    // Surfaces for the outputs there are, the clock on the primary one.
    void FollowOutputs();
    void Dispatch();
    void End(const std::string& message);
    TSurface* SurfaceOf(wl_surface* surface) const;

    // TInputSink
    void KeyPressed(xkb_keysym_t key) override;
    void PointerAt(wl_pointer* pointer, wl_surface* surface, double x, double y, bool enter,
                   std::uint32_t serial) override;
    void ButtonPressed(std::uint32_t button) override;
    void Wheel() override;
    void SaverMessage(std::uint32_t message, const TPoint& at);

    THostOptions Options;
    TClockSettings Settings;
    TSignalFd& Signals;
    TCairoCanvasFactory Canvases;
    TIcuLocale Locale;
    TSystemClock Clock;
    bool FullScreen;

    TWlDisplay Display;
    TWlRegistry Registry;
    TWlCompositor Compositor;
    TWlShm Shm;
    TXdgWmBase WmBase;
    TLayerShell Layers;
    TFractionalScales FractionalScales;
    TViewporter Viewporter;
    TXdgOutputManager OutputPlaces;
    std::vector<std::unique_ptr<TSeat>> Seats;
    std::vector<std::unique_ptr<TOutput>> Outputs;
    std::unique_ptr<TSurfaceServices> Services;
    std::vector<std::unique_ptr<TSurface>> Surfaces;

    TSaverInput Input;
    TSaverPointer Pointer{Input};

    bool Running = true;
    bool StoppedBySignal = false;
    int ExitCode = 0;
    std::string EndMessage;
};

}  // namespace lumenface
