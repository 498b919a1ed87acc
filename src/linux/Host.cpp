#include "Host.h"
#include "WindowIdentity.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include "ErrorText.h"
#include "TickSchedule.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace lumenface {
namespace {

constexpr std::int32_t InitialWidth = 960;
constexpr std::int32_t InitialHeight = 540;

using TMonotonic = std::chrono::steady_clock;

std::string WindowName(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

// A 1 x 1 cursor with nothing visible.
TCursor MakeBlankCursor(Display* display, Window window) {
    static const char noBits[1] = {0};
    TPixmap pixmap(display, XCreateBitmapFromData(display, window, noBits, 1, 1));
    // The one empty bitmap is both shape and mask. A mask bit of 0 leaves the screen showing
    // through, so the colour given here is never seen.
    XColor black{};
    return TCursor(display, XCreatePixmapCursor(display, pixmap.Get(), pixmap.Get(), &black, &black, 0, 0));
}

// The saver's messages for a pointer button: 4 to 7 are the wheels.
std::uint32_t ButtonMessage(unsigned button) {
    switch (button) {
        case Button1: return msg::LButtonDown;
        case Button2: return msg::MButtonDown;
        case Button3: return msg::RButtonDown;
        default: return msg::MouseWheel;
    }
}

}  // namespace

THost::THost(Display* display, const THostOptions& options, const TClockSettings& settings, Window hackWindow,
             TSignalFd& signals, TClock& clock)
    : Dpy(display),
      Screen(DefaultScreen(display)),
      Root(RootWindow(display, Screen)),
      Trap(display),
      Signals(signals),
      Options(options),
      Settings(settings),
      Clock(clock) {
    ClockOnPrimary = Options.Mode == THostMode::FullScreen || (Options.Mode == THostMode::Root && !hackWindow);
    int errorBase = 0;
    if (ClockOnPrimary && XRRQueryExtension(Dpy, &RandrEventBase, &errorBase))
        XRRSelectInput(Dpy, Root, RRScreenChangeNotifyMask);
    else
        RandrEventBase = -1;
    if (Options.Mode == THostMode::Window || Options.Mode == THostMode::FullScreen) CreateOwnWindow();
    else AdoptWindow(hackWindow ? hackWindow : Root);
}

// The order matters: the frame sender and the GC go while their window still exists, and the
// cursor goes after the window that uses it. The closing XSync brings in any errors from these
// requests while Trap, a member, is still alive.
THost::~THost() {
    Frames.reset();
    Gc.Reset();
    if (Grabbed) {
        XUngrabPointer(Dpy, CurrentTime);
        XUngrabKeyboard(Dpy, CurrentTime);
    }
    OwnWindow.Reset();
    BlankCursor.Reset();
    XSync(Dpy, False);
}

void THost::CreateOwnWindow() {
    const bool fullScreen = Options.Mode == THostMode::FullScreen;
    TargetVisual = DefaultVisual(Dpy, Screen);
    TargetDepth = DefaultDepth(Dpy, Screen);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(Dpy, Screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask;
    unsigned long mask = CWBackPixel | CWEventMask;
    TRect place{0, 0, InitialWidth, InitialHeight};
    if (fullScreen) {
        // Over everything and out of the window manager's hands, as a saver is.
        attributes.event_mask |= ButtonPressMask | PointerMotionMask;
        attributes.override_redirect = True;
        mask |= CWOverrideRedirect;
        place = FullScreenLayout(QueryMonitors(Dpy, Screen)).WindowRect;
    }
    OwnWindow = TOwnedWindow(Dpy, XCreateWindow(Dpy, Root, place.Left, place.Top,
                                                static_cast<unsigned>(place.Width()),
                                                static_cast<unsigned>(place.Height()), 0, TargetDepth,
                                                InputOutput, TargetVisual, mask, &attributes));
    Target = OwnWindow.Get();
    XStoreName(Dpy, Target, "Lumenface");
    const Atom utf8 = XInternAtom(Dpy, "UTF8_STRING", False);
    XChangeProperty(Dpy, Target, XInternAtom(Dpy, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("Lumenface"), 9);
    char name[] = "lumenface", className[] = "Lumenface";
    XClassHint hint{name, className};
    XSetClassHint(Dpy, Target, &hint);
    SetWindowIdentity(Dpy, Target);
    WmDeleteWindow = XInternAtom(Dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(Dpy, Target, &WmDeleteWindow, 1);
    if (fullScreen) {
        BlankCursor = MakeBlankCursor(Dpy, Target);
        XDefineCursor(Dpy, Target, BlankCursor.Get());
    }
    Gc = TGc(Dpy, XCreateGC(Dpy, Target, 0, nullptr));
    XMapRaised(Dpy, Target);
    if (fullScreen) {
        // Input counts from here, before the first frame shows.
        XSync(Dpy, False);
        Grab();
        Input.Start(PointerPos());
    }
    Layout(place.Width(), place.Height());
}

// The hack's window belongs to someone else: only its exposures and its
// fate are watched, never its input.
void THost::AdoptWindow(Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(Dpy, window, &attributes) || Trap.Failed())
        throw EWindowGone("there is no window " + WindowName(window));
    XSelectInput(Dpy, window, ExposureMask | StructureNotifyMask);
    // XSelectInput itself reports nothing, and the window may have vanished since its attributes
    // were read, so the trap is asked again.
    if (Trap.Failed()) throw EWindowGone("there is no window " + WindowName(window));
    Target = window;
    // Taken from the window, not from the screen's defaults: an image can only be put on a
    // drawable of its own depth.
    TargetVisual = attributes.visual;
    TargetDepth = attributes.depth;
    Gc = TGc(Dpy, XCreateGC(Dpy, Target, 0, nullptr));
    Layout(attributes.width, attributes.height);
}

// Keys and the pointer come to the saver whatever is under it; retried on
// every tick while another client holds them.
void THost::Grab() {
    if (Grabbed) return;
    const int keyboard = XGrabKeyboard(Dpy, Target, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    const int pointer = XGrabPointer(Dpy, Target, True, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                                     GrabModeAsync, None, BlankCursor.Get(), CurrentTime);
    // Both grabs or neither: if the keyboard is won but the pointer is held elsewhere, the
    // keyboard is given back and the next tick tries for both again.
    Grabbed = keyboard == GrabSuccess && pointer == GrabSuccess;
    if (!Grabbed) {
        if (keyboard == GrabSuccess) XUngrabKeyboard(Dpy, CurrentTime);
        if (pointer == GrabSuccess) XUngrabPointer(Dpy, CurrentTime);
    }
}

bool THost::Layout(std::int32_t width, std::int32_t height) {
    TSaverGeometry geometry = PreviewGeometry(TRect{0, 0, width, height});
    if (ClockOnPrimary) {
        geometry = FullScreenLayout(QueryMonitors(Dpy, Screen));
        width = geometry.WindowRect.Width();
        height = geometry.WindowRect.Height();
    }
    if (Frames && width == WindowWidth && height == WindowHeight && geometry.ClockRect == Geometry.ClockRect)
        return false;
    WindowWidth = width;
    WindowHeight = height;
    Geometry = geometry;
    Frames.reset();
    const TRect& clock = Geometry.ClockRect;
    if (clock.Width() > 0 && clock.Height() > 0)
        Frames = std::make_unique<TFrameSender>(Dpy, TargetVisual, TargetDepth, clock, !Options.NoShm, Settings,
                                                Canvases, Locale, Clock);
    Show();
    DrawFrame();
    return true;
}

// The screen changed under the saver: the window covers the new screen and
// the clock moves to the primary monitor's new place.
bool THost::FollowMonitors() {
    const TSaverGeometry geometry = FullScreenLayout(QueryMonitors(Dpy, Screen));
    const TRect& w = geometry.WindowRect;
    if (OwnWindow.Get())
        XMoveResizeWindow(Dpy, Target, w.Left, w.Top, static_cast<unsigned>(w.Width()),
                          static_cast<unsigned>(w.Height()));
    return Layout(w.Width(), w.Height());
}

void THost::DrawFrame() {
    if (!Frames || !Running) return;
    try {
        Frames->Send(Target, Gc.Get());
    } catch (const std::exception& e) {
        // The frame is missing; the next tick tries again. Said once.
        if (!FrameFailed) std::fprintf(stderr, "lumenface: a frame failed: %s\n", ErrorText(e).c_str());
        FrameFailed = true;
        return;
    }
    if (TargetFailed()) End("the window " + WindowName(Target) + " is gone");
}

// What the window shows without a new frame: the last one, black around it.
void THost::Show() {
    const TRect& c = Geometry.ClockRect;
    XSetForeground(Dpy, Gc.Get(), BlackPixel(Dpy, Screen));
    const auto fill = [&](std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        if (right > left && bottom > top)
            XFillRectangle(Dpy, Target, Gc.Get(), left, top, static_cast<unsigned>(right - left),
                           static_cast<unsigned>(bottom - top));
    };
    // The strips above and below take the full width, those beside the clock only its height, so
    // none overlap or touch the clock. In a 3840 x 1080 window with the clock at 1920..3840, only
    // the left strip, 0..1920, is filled.
    fill(0, 0, WindowWidth, c.Top);
    fill(0, c.Bottom, WindowWidth, WindowHeight);
    fill(0, c.Top, c.Left, c.Bottom);
    fill(c.Right, c.Top, WindowWidth, c.Bottom);
    if (Frames) Frames->Show(Target, Gc.Get());
    if (TargetFailed()) End("the window " + WindowName(Target) + " is gone");
}

// Errors come in with the events the loop reads; no round trip per frame.
bool THost::TargetFailed() { return Trap.FailedSoFar() && TXErrorTrap::LastResource() == Target; }

void THost::End(const std::string& message) {
    Running = false;
    // The first message that is not empty is kept. An empty one marks an ordinary stop and leaves
    // room for a later error's text.
    if (EndMessage.empty()) EndMessage = message;
}

void THost::Tick() {
    if (Options.Mode == THostMode::FullScreen) Grab();
    DrawFrame();
}

void THost::HandleKey(XKeyEvent& event) {
    if (Options.Mode == THostMode::FullScreen) {
        HandleSaverInput(msg::KeyDown, event.x_root, event.y_root);
        return;
    }
    // Index 0 is the key's unshifted symbol, so q also matches with Shift or Caps Lock.
    const KeySym key = XLookupKeysym(&event, 0);
    if (Options.Mode == THostMode::Window && (key == XK_Escape || key == XK_q)) End("");
}

// The full-screen saver's input goes through the same rules as on Windows.
void THost::HandleSaverInput(std::uint32_t message, std::int32_t rootX, std::int32_t rootY) {
    if (Input.Take(message, {rootX, rootY})) End("");
}

void THost::HandleEvent(XEvent& event) {
    if (Frames && Frames->TakeCompletion(event)) return;
    if (RandrEventBase >= 0 && event.type == RandrEventBase + RRScreenChangeNotify) {
        XRRUpdateConfiguration(&event);
        MonitorsChanged = true;
        // A screen that shrank under the pointer moved it: not the user's move.
        if (Options.Mode == THostMode::FullScreen) Input.Reanchor(PointerPos());
        return;
    }
    const bool fullScreen = Options.Mode == THostMode::FullScreen;
    switch (event.type) {
        case Expose:
            if (event.xexpose.window == Target && event.xexpose.count == 0) ShowPending = true;
            break;
        case ConfigureNotify:
            if (event.xconfigure.window == Root) XRRUpdateConfiguration(&event);
            if (event.xconfigure.window == Target && !fullScreen)
                PendingSize = {event.xconfigure.width, event.xconfigure.height};
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == Target && !OwnWindow.Get())
                End("the window " + WindowName(Target) + " is gone");
            break;
        case ClientMessage:
            if (event.xclient.window == Target && static_cast<Atom>(event.xclient.data.l[0]) == WmDeleteWindow)
                End("");
            break;
        case KeyPress:
            HandleKey(event.xkey);
            break;
        case ButtonPress:
            if (fullScreen) HandleSaverInput(ButtonMessage(event.xbutton.button), event.xbutton.x_root,
                                             event.xbutton.y_root);
            break;
        case MotionNotify:
            if (fullScreen) HandleSaverInput(msg::MouseMove, event.xmotion.x_root, event.xmotion.y_root);
            break;
        default:
            break;
    }
}

// Sizes, screen changes and exposures are followed once every event that
// has come in is read: of a burst of thousands of resizes only the last
// size is laid out.
void THost::HandleEvents() {
    while (Running && XPending(Dpy)) {
        XEvent event;
        XNextEvent(Dpy, &event);
        HandleEvent(event);
    }
    if (!Running) return;
    bool shown = false;
    if (MonitorsChanged) shown = FollowMonitors();
    else if (PendingSize) shown = Layout(PendingSize->first, PendingSize->second);
    if (ShowPending && !shown && Running) Show();
    MonitorsChanged = ShowPending = false;
    PendingSize.reset();
}

int THost::Run() {
    const auto period = std::chrono::milliseconds(FramePeriodMs);
    auto nextTick = TMonotonic::now() + period;
    pollfd fds[2] = {{ConnectionNumber(Dpy), POLLIN, 0}, {Signals.Fd(), POLLIN, 0}};
    while (Running) {
        HandleEvents();
        if (!Running) break;
        // Polled before every frame, even one already due: a signal that
        // came during a frame that overran ends the run after that frame.
        const auto now = TMonotonic::now();
        const auto wait = now >= nextTick ? std::chrono::milliseconds(0)
                                          : std::chrono::ceil<std::chrono::milliseconds>(nextTick - now);
        if (poll(fds, 2, static_cast<int>(wait.count())) < 0 && errno != EINTR)
            throw EOSError(errno, std::strerror(errno));
        if ((fds[1].revents & POLLIN) && Signals.Take() != 0) End("");
        if (!Running || TMonotonic::now() < nextTick) continue;
        Tick();
        nextTick = NextTick(nextTick, TMonotonic::now(), period);
    }
    return 0;
}

TPoint THost::PointerPos() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(Dpy, Root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return {rootX, rootY};
}

}  // namespace lumenface
