// A private KWin on its virtual backend for the Wayland host's tests: its
// own session (TPrivateSession) and session bus, one output of the logical
// size given at a scale that may be fractional, and its pictures at the
// output's device resolution through KWin's screenshot interface on that
// bus (its caller check lifted for this session only). The session's
// variables are set while it lives; it is always stopped.
#pragma once

#include <optional>
#include <string>

#include "Harness.h"
#include "PrivateSession.h"

typedef struct _GDBusConnection GDBusConnection;  // gio's, as its headers declare it

namespace lumenface::wayland {

class TKWinSession : public TPrivateSession {
public:
    TKWinSession(int width, int height, double scale);
    ~TKWinSession();

    // The output's name ("Virtual-0").
    static constexpr const char* Output = "Virtual-0";
    // The output's picture at its device resolution.
    std::optional<TPicture> Shot();
    // The active window's picture at its device resolution, without its frame.
    std::optional<TPicture> ActiveWindowShot();
    // The compositor's log so far.
    std::string Log();

private:
    bool Start(int width, int height, double scale);
    std::optional<TPicture> Capture(const char* method, bool onScreen);

    std::optional<e2e::TProcess> Bus;
    std::optional<e2e::TProcess> KWin;
    std::string BusAddress;
    GDBusConnection* Connection = nullptr;  // the test's own to the session bus
};

}  // namespace lumenface::wayland
