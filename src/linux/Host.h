// The Linux host: one window (its own, the root window or one it was handed),
// one renderer over the clock rectangle, and an event loop that sleeps in
// poll() on the X connection until the next 200 ms tick.
//
//   main --> ParseHostOptions --> settings --> THost::Run
//                                                |
//        +---------------------------------------+
//        v
//   drain X events -- Expose --------> Show (the last frame, black around it)
//        |          -- Configure, RandR -> Layout (geometry, image, renderer)
//        |          (both once all the events in are read: the last size only)
//        |          -- input --------> window: Esc/q; full screen: the saver's rules
//        |          -- destroyed ----> end (0)
//        v
//   poll(X, signals; until the tick, or not at all when it is due)
//        |          -- SIGTERM/SIGINT --> end (0)
//        |
//        +-- tick --> the frame sender: Paint (the canvas draws in the image) -->
//                     XShmPutImage / XPutImage of what the frame changed (all of
//                     it when that is unknown); ticks a frame overran are
//                     skipped (TickSchedule.h)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>
#include <string>

// Every header of the core before X's, whose macros (None, Always, Status)
// would break them.
#include "CairoCanvas.h"
#include "FaceFactory.h"
#include "IcuLocale.h"
#include "OSError.h"
#include "Options.h"
#include "Renderer.h"
#include "SaverInput.h"
#include "SaverRules.h"
#include "Settings.h"
#include "Signals.h"
#include "Clock.h"

#include "FrameSender.h"
#include "Monitors.h"
#include "XHandles.h"

#include <X11/Xlib.h>

namespace lumenface {

// The hack's window does not exist (any more): nothing to draw in.
class EWindowGone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class THost {
public:
    // Opens the target window: raises EWindowGone when a hack's window does
    // not exist, EOSError when it cannot be used.
    // hackWindow is the window of the hack modes ($XSCREENSAVER_WINDOW or
    // --window-id), 0 for the real root window or a window of its own.
    // The clock gives the frames their time.
    THost(Display* display, const THostOptions& options, const TClockSettings& settings, Window hackWindow,
          TSignalFd& signals, TClock& clock);
    ~THost();

    // Runs until the run ends; returns the exit code. Message() says why,
    // when there is something to say.
    int Run();
    const std::string& Message() const { return EndMessage; }
    // Whether frames go through MIT-SHM.
    bool UsesShm() const { return Frames && Frames->UsesShm(); }

private:
    void CreateOwnWindow();
    void AdoptWindow(Window window);
    void Grab();
    // Works the geometry out for the window's size (and the monitors where
    // the clock follows them) and makes the image and the renderer anew when
    // it changed; whether it did (and so showed and drew a frame).
    bool Layout(std::int32_t width, std::int32_t height);
    bool FollowMonitors();
    void Tick();
    void DrawFrame();
    void Show();
    void HandleEvents();
    void HandleEvent(XEvent& event);
    void HandleKey(XKeyEvent& event);
    void HandleSaverInput(std::uint32_t message, std::int32_t rootX, std::int32_t rootY);
    void End(const std::string& message);
    bool TargetFailed();

    TPoint PointerPos();

    Display* Dpy;
    int Screen;
    Window Root;
    TXErrorTrap Trap;
    TSignalFd& Signals;
    THostOptions Options;
    TClockSettings Settings;
    TCairoCanvasFactory Canvases;
    TIcuLocale Locale;
    TClock& Clock;

    TOwnedWindow OwnWindow;
    TCursor BlankCursor;
    Window Target = 0;
    bool ClockOnPrimary = false;  // full screen and the real root window
    Visual* TargetVisual = nullptr;
    int TargetDepth = 0;
    TGc Gc;
    int RandrEventBase = -1;
    Atom WmDeleteWindow = 0;

    std::int32_t WindowWidth = 0;
    std::int32_t WindowHeight = 0;
    TSaverGeometry Geometry{};
    std::unique_ptr<TFrameSender> Frames;  // none while the clock rectangle is empty
    bool FrameFailed = false;
    // What the events read so far ask for, done once they are all read.
    std::optional<std::pair<std::int32_t, std::int32_t>> PendingSize;
    bool MonitorsChanged = false;
    bool ShowPending = false;

    // The saver's close request (full screen).
    TSaverInput Input;
    bool Grabbed = false;

    bool Running = true;
    std::string EndMessage;
};

}  // namespace lumenface
