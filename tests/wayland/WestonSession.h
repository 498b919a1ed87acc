// A private weston for the Wayland host's tests: a desktop compositor with
// no layer shell, so the host falls back on full-screen toplevels. weston's
// headless backend has a single output; its X11 backend, on an Xvfb of the
// session's own, has two of 1280 x 720 ("screen0" at 0, 0 and "screen1" at
// 1280, 0), each an X window, and takes real input from them: XTest's keys
// and pointer reach weston's seat as a user's would, and each output's
// window shows what weston drew there. Its desktop shell runs with the dark
// red background and its panel at the top.
#pragma once

#include <optional>
#include <string>

#include "PrivateSession.h"
#include "XTestDisplay.h"

namespace lumenface::wayland {

// The X server, made before the session and gone after it, so the session's
// variables are put back while the server's DISPLAY is still the one set.
struct TWestonScreen {
    TWestonScreen(int width, int height) : Screen(width, height) {}
    linuxhost::TXServer Screen;
};

class TWestonSession : private TWestonScreen, public TPrivateSession {
public:
    // Outputs of this scale (1280 x 720 of weston's units each).
    explicit TWestonSession(int scale = 1);
    ~TWestonSession();

    // The output's picture at its device resolution.
    std::optional<TPicture> Shot(const std::string& output);
    // The pointer to a point of weston's space; a key by its keysym name.
    void MovePointer(int x, int y);
    void PressKey(const char* keysym);
    std::string Log() { return Weston ? Weston->Output() : ""; }
    // The rows at the top of each output the shell's panel takes.
    int PanelHeight() const { return Panel; }

    static constexpr const char* First = "screen0";
    static constexpr const char* Second = "screen1";

private:
    bool Start();
    Window OutputWindow(const std::string& output);

    int Scale;
    int Panel = 0;
    std::optional<e2e::TProcess> Weston;
};

}  // namespace lumenface::wayland
