// A private X server for the Linux host's tests, and what a test does on it:
// find the host's window, read back pixels, send input through XTest, make
// and destroy windows, change the screen's mode.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "Types.h"

#include <X11/Xlib.h>

namespace lumenface::linuxhost {

using e2e::Milliseconds;
using namespace std::chrono_literals;

// Xvfb on a free display number (counting up from
// $LUMENFACE_DISPLAY_FROM + 1, so it keeps clear of the display the test
// script started), with a connection of the test's own. DISPLAY points to it
// while it lives. Its screen has the depth given (24 unless told).
class TXServer {
public:
    TXServer(int width, int height, int depth = 24);
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    bool Ready() const { return Dpy != nullptr; }
    // Sends the signal to the server process (SIGSTOP holds it, SIGCONT lets it go on).
    void Signal(int signal) { Server->Signal(signal); }
    Display* Dpy = nullptr;
    std::string Name;  // ":N"
    Window Root() const { return DefaultRootWindow(Dpy); }

private:
    std::optional<e2e::TProcess> Server;
    std::optional<std::string> OldDisplay;
};

// A picture read back from the server: at depth 24 0x00RRGGBB, at any
// other the visual's own pixels (its colour masks' bits).
struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    bool operator==(const TPicture&) const = default;
};

// The window's contents as the screen shows them; nothing when it cannot be
// read (unmapped, gone).
std::optional<TPicture> Capture(Display* display, Window window);

// The top-level window whose WM_CLASS instance is `instance`, 0 when none;
// all of them, in stacking order from the bottom.
Window FindByClass(Display* display, const std::string& instance);
std::vector<Window> FindAllByClass(Display* display, const std::string& instance);

struct TWindowInfo {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Viewable = false;
    bool OverrideRedirect = false;
};
std::optional<TWindowInfo> WindowInfo(Display* display, Window window);
std::string WindowTitle(Display* display, Window window);

// Input as a user makes it, through XTest; each call waits until the server
// has handled it.
void MovePointer(Display* display, int x, int y);
void PressKey(Display* display, const char* keysym);
// Keys held together, pressed in order and released in reverse
// ({"Alt_L", "s"}).
void PressKeys(Display* display, std::initializer_list<const char*> keysyms);
void ClickButton(Display* display, unsigned button);

// A plain top-level window the test owns, mapped, black.
Window MakeWindow(Display* display, int width, int height);

// Asks the window to close as a window manager's close button does.
void SendDeleteWindow(Display* display, Window window);

// Switches the server's one output to a new mode of width x height and
// sizes the screen to it, as `xrandr --newmode`, `--addmode screen` and
// `--output screen --mode` do. All three go through this connection: a mode
// is its creator's resource, so one made by a separate xrandr run is gone
// before the next can add it. True when the screen has the new size.
bool SetScreenMode(Display* display, int width, int height);

}  // namespace lumenface::linuxhost
