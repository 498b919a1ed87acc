// GoogleTest before X, whose macros (None) would break it.
#include <gtest/gtest.h>

#include "WestonSession.h"

#include <signal.h>

#include <fstream>

#include "ScreenWaits.h"

namespace lumenface::wayland {

using e2e::WaitUntil;

namespace {

// The window's _NET_WM_NAME: weston names its windows only there.
std::string NetTitle(Display* display, Window window) {
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False), utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 256, False, utf8, &type, &format, &count, &after, &data) !=
            Success ||
        !data)
        return {};
    std::string title(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return title;
}

}  // namespace

TWestonSession::TWestonSession(int scale)
    : TWestonScreen(2 * OutputWidth * scale, OutputHeight * scale), TPrivateSession("lumenface-weston"), Scale(scale) {
    if (!Failure.empty()) return;
    if (!Screen.Ready()) Failure = "Xvfb did not start";
    else if (!Start() && Failure.empty()) Failure = "weston did not start";
    if (!Failure.empty()) Failure += "\n" + Log();
}

bool TWestonSession::Start() {
    // No idle blanking or locking of its own while a test runs.
    std::ofstream(Dir / "weston.ini") << "[core]\nidle-time=0\n"
                                         "[shell]\nlocking=false\nbackground-color=0xff800000\npanel-position=top\n";
    if (!Launch(Weston, {"DISPLAY=" + Screen.Name},
                {"weston", "--backend=x11-backend.so", "--use-pixman", "--output-count=2",
                 "--width=" + std::to_string(OutputWidth), "--height=" + std::to_string(OutputHeight),
                 "--scale=" + std::to_string(Scale), "--socket=lumenface-weston", "-c", (Dir / "weston.ini").string()},
                Runtime() / "lumenface-weston", [&] { return OutputWindow(First) && OutputWindow(Second); }))
        return false;
    Enter("lumenface-weston");
    // Both windows open at 0, 0; the second goes beside the first, where its
    // output is in weston's space, so the X pointer's place is weston's.
    XMoveWindow(Screen.Dpy, OutputWindow(Second), OutputWidth * Scale, 0);
    XSync(Screen.Dpy, False);
    // The shell is up once both outputs show its background.
    for (const char* output : {First, Second})
        if (!WaitUntil([&] {
                const auto shot = Shot(output);
                return (shot && shot->At(shot->Width / 2, shot->Height / 2) == Background) || !Weston->Running();
            }, Generous, 50ms) || !Weston->Running()) {
            Failure = std::string(output) + " never showed the background";
            return false;
        }
    const std::optional<TPicture> shot = Shot(First);
    if (!shot) return false;
    while (Panel < shot->Height && shot->At(shot->Width / 2, Panel) != Background) ++Panel;
    return true;
}

TWestonSession::~TWestonSession() {
    if (Weston && Weston->Running()) {
        Weston->Signal(SIGTERM);
        if (!Weston->Wait(10s)) Weston->Kill();
    }
}

// The X window weston shows the output in, by the title it gives it.
Window TWestonSession::OutputWindow(const std::string& output) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(Screen.Dpy, Screen.Root(), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i)
        if (NetTitle(Screen.Dpy, children[i]) == "Weston Compositor - " + output) found = children[i];
    if (children) XFree(children);
    return found;
}

std::optional<TPicture> TWestonSession::Shot(const std::string& output) {
    const Window window = OutputWindow(output);
    if (!window) return std::nullopt;
    return linuxhost::Capture(Screen.Dpy, window);
}

void TWestonSession::MovePointer(int x, int y) { linuxhost::MovePointer(Screen.Dpy, x * Scale, y * Scale); }

void TWestonSession::PressKey(const char* keysym) { linuxhost::PressKey(Screen.Dpy, keysym); }

}  // namespace lumenface::wayland
