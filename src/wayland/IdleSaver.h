// lumenface --idle SECONDS: an idle daemon of its own. It waits on the
// compositor's idle notification, shows the saver over every output (a
// TWaylandHost on a connection of its own) once the seat has been idle that
// long, and when the saver's input ends it waits for the next idle, until
// SIGTERM or SIGINT. While it waits it sleeps in poll: nothing is drawn or
// allocated until the compositor says the seat is idle.
//
//   connect --> seat, idle notification (ext-idle-notify-v1, else org_kde_kwin_idle)
//      |
//      +--> arm (the time counts from here) --> poll until idle --+--> SIGTERM/SIGINT --> end (0)
//      ^                                                          |
//      |                                                          v
//      +------ the saver's input ended it ---- TWaylandHost::Run (full screen, the settings stored now)
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Options.h"
#include "Settings.h"
#include "Signals.h"

#include "IdleNotice.h"
#include "WaylandHandles.h"

namespace lumenface {

class TIdleSaver {
public:
    using TSettingsSource = std::function<TClockSettings()>;

    // Connects and finds the seat and an idle protocol; raises
    // EWaylandUnavailable when the compositor lacks them.
    TIdleSaver(const THostOptions& options, TSignalFd& signals, TSettingsSource settings);
    TIdleSaver(const TIdleSaver&) = delete;
    TIdleSaver& operator=(const TIdleSaver&) = delete;

    // Runs until a signal or a failure; returns the exit code. Message()
    // says why, when there is something to say.
    int Run();
    const std::string& Message() const { return EndMessage; }

private:
    static const wl_registry_listener RegistryListener;
    void Global(std::uint32_t name, const char* interface, std::uint32_t version);
    // False when a signal or a lost connection ended the wait.
    bool WaitForIdle();
    // Shows the saver until it ends; false when the run is over.
    bool ShowSaver();

    THostOptions Options;
    TSignalFd& Signals;
    TSettingsSource Settings;

    TWlDisplay Display;
    TWlRegistry Registry;
    TWlSeat Seat;
    TIdleNotice Notice;

    int ExitCode = 0;
    std::string EndMessage;
};

}  // namespace lumenface
