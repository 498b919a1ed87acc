// A private sway for the Wayland host's tests: its own session
// (TPrivateSession) and configuration, with outputs of 1280 x 720 side by side on a
// dark red background, and what a test does there: screenshots of an output
// or a rectangle (grim), keys (wtype), the compositor's commands (swaymsg).
// Headless outputs (HEADLESS-N) can be added but not taken away; on the X11
// backend each output (X11-N) is a window on a private Xvfb, and closing
// that window unplugs the output.
// The session's variables (WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAYSOCK) are
// set while it lives; it is always stopped.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "PrivateSession.h"
#include "Types.h"

namespace lumenface::wayland {

using e2e::Milliseconds;
using namespace std::chrono_literals;

enum class TSwayBackend : std::uint8_t { Headless, X11 };

class TSwaySession : public TPrivateSession {
public:
    explicit TSwaySession(int outputs, TSwayBackend backend = TSwayBackend::Headless);
    ~TSwaySession();
    TSwaySession(const TSwaySession&) = delete;
    TSwaySession& operator=(const TSwaySession&) = delete;

    // swaymsg with the arguments.
    e2e::TCommandResult Msg(const std::vector<std::string>& args);
    // The output's picture at its device resolution.
    std::optional<TPicture> Shot(const std::string& output);
    // A rectangle of the compositor's space.
    std::optional<TPicture> Shot(const TRect& area);
    // Types the keys (xkb key names) on a keyboard that lives long enough to be seen.
    bool Type(const std::vector<std::string>& keys);
    // The command that types them, for a test that goes on while it runs.
    static std::vector<std::string> TypeCommand(const std::vector<std::string>& keys);
    // Names of the outputs there are.
    std::vector<std::string> Outputs();
    // The name the session's N-th output has (1 the first): "HEADLESS-N", "X11-N".
    std::string OutputName(int n) const;
    // Unplugs the output (X11 backend only: closes its window); true once
    // the compositor no longer has it.
    bool RemoveOutput(const std::string& name);
    // The compositor's log so far.
    std::string Log();

private:
    bool Start(int outputs);
    bool StartX11();
    std::string OutputPrefix() const;
    std::optional<TPicture> Grab(const std::vector<std::string>& where);

    TSwayBackend Backend;
    std::optional<linuxhost::TXServer> XServer;  // the X11 backend's, outliving sway
    std::optional<e2e::TProcess> Sway;
    std::optional<TScopedEnv> Socket;
};

// What a test looks up in the compositor's tree for a window.
struct TView {
    std::string Title;
    TRect Rect{};
    bool Focused = false;
};
std::optional<TView> FindView(TSwaySession& sway, const std::string& appId);

}  // namespace lumenface::wayland
