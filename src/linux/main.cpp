// lumenface: the clock on Linux, in a window of its own, as a full-screen
// saver, or as a hack inside the screen-saver daemon's window.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "ErrorText.h"
#include "FileStore.h"
#include "IdleSaver.h"
#include "Host.h"
#include "Options.h"
#include "Settings.h"
#include "SettingsWindow.h"
#include "Signals.h"
#include "Usage.h"
#include "SystemClock.h"
#include "WaylandHost.h"
#include "XHandles.h"

#include <X11/Xlib.h>

namespace lumenface {
namespace {

constexpr const char* Usage =
    "usage: lumenface [mode] [options]\n"
    "modes (one at most, but --window-id wins over --root; none opens a window):\n"
    "  --fullscreen                       the screen saver over every monitor; a key, a button,\n"
    "                                     the wheel or moving the mouse ends it\n"
    "  --root                             draw on the root window, or in $XSCREENSAVER_WINDOW\n"
    "  --window-id ID                     draw in the window ID (decimal or 0x-hex)\n"
    "  --settings                         a window to change the stored settings, with a preview\n"
    "display systems (the window and --fullscreen; Wayland when $WAYLAND_DISPLAY is set):\n"
    "  --wayland                          a Wayland host: windows and outputs of the compositor\n"
    "  --x11                              an X11 host, through XWayland under Wayland\n"
    "  --output NAME                      Wayland, --fullscreen: the output showing the clock\n"
    "                                     (the others black); the first one unless given\n"
    "  --idle SECONDS                     Wayland: stay running and show the saver whenever the\n"
    "                                     seat has had no input that long (the compositor's\n"
    "                                     ext-idle-notify-v1 or org_kde_kwin_idle)\n"
    "options (the stored settings unless given):\n"
    "  --face analog|seven-segment|text   the clock face\n"
    "  --glow N                           glow strength 0..100\n"
    "  --afterglow N                      afterglow length 0..100\n"
    "  --color RRGGBB                     the clock colour in hex\n"
    "  --date, --no-date                  show or hide the date line\n"
    "  --seconds, --no-seconds            show or hide the seconds\n"
    "  --no-shm                           show frames with XPutImage even where MIT-SHM is offered\n"
    "  --help                             show this help\n"
    "  --version                          show the version\n";

// Later layers win: the defaults, then the stored settings, then the command line's options. The
// store is opened anew on each call, so a later call sees what has been saved since.
TClockSettings EffectiveSettings(const THostOptions& options) {
    TClockSettings settings = DefaultSettings();
    TFileSettingsStore store;
    LoadSettings(store, settings);
    options.Settings.ApplyTo(settings);
    return settings;
}

// The window a hack mode draws in: --window-id's, else the daemon's from
// $XSCREENSAVER_WINDOW, else 0 for the real root window.
Window HackWindow(const THostOptions& options) {
    if (options.Mode == THostMode::WindowId) return options.WindowId;
    if (options.Mode != THostMode::Root) return 0;
    const char* text = std::getenv("XSCREENSAVER_WINDOW");
    // An empty variable counts as unset and means the real root window, but one that does not
    // parse is an error, so a mistyped id does not end in drawing on the root. Run catches the
    // exception and reports it like a wrong option.
    if (!text || !*text) return 0;
    const std::optional<std::uint32_t> id = ParseWindowId(text);
    if (!id) throw EUsage(std::string("$XSCREENSAVER_WINDOW: expected a window id, got '") + text + "'");
    return *id;
}

// A Wayland run, the saver's or the idle daemon's, with its messages.
template <typename TRun, typename... TArgs>
int RunOnWayland(TArgs&&... args) {
    // The run is constructed inside the try, so EWaylandUnavailable ends in a message and exit
    // code 1 whether it comes from the constructor or from Run. Other exceptions pass through to
    // main.
    try {
        TRun run(std::forward<TArgs>(args)...);
        const int code = run.Run();
        // A message does not change the exit code: a run can say why it ended and still return 0.
        if (!run.Message().empty()) std::fprintf(stderr, "lumenface: %s\n", run.Message().c_str());
        return code;
    } catch (const EWaylandUnavailable& e) {
        std::fprintf(stderr, "lumenface: %s\n", e.what());
        return 1;
    }
}

int RunWayland(const THostOptions& options, TSignalFd& signals) {
    // The idle daemon reads the stored settings each time it shows the saver.
    if (options.IdleSeconds != 0)
        return RunOnWayland<TIdleSaver>(options, signals, [options] { return EffectiveSettings(options); });
    // Without --idle the settings are read once, here, and stay the same for the whole run. The
    // idle run above gets a function instead, with its own copy of the options.
    return RunOnWayland<TWaylandHost>(options, EffectiveSettings(options), signals);
}

// Settles what the process does, cheapest first: the arguments, then help and version, the
// settings window, a Wayland run, and last the X host. Each step returns its own exit code, and
// what is not caught here ends in main.
int Run(int argc, char** argv) {
    THostOptions options;
    Window hackWindow = 0;
    try {
        options = ParseHostOptions(argc, argv);
        hackWindow = HackWindow(options);
    } catch (const EUsage& e) {
        return ReportUsageError("lumenface", e);
    }
    // Answered before any display is opened, so both work without one; help wins when both are
    // asked for.
    if (options.Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (options.Version) {
        PrintVersion("lumenface");
        return 0;
    }
    // Leaves before the signal descriptor is made and the display system chosen: the settings
    // window gets only the store.
    if (options.Mode == THostMode::Settings) {
        TFileSettingsStore store;
        return RunSettingsWindow(store);
    }
    TSignalFd signals;  // before anything else, so no signal is lost
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty $WAYLAND_DISPLAY counts as unset. A Wayland run is not given hackWindow, which is
    // an X window id.
    if (UsesWayland(options, wayland && *wayland)) return RunWayland(options, signals);
    const char* name = std::getenv("DISPLAY");
    // XOpenDisplay(nullptr) looks DISPLAY up by itself; name only serves the error message. The
    // owner is declared outside the try below, so the connection closes after the host, which uses
    // it, is gone.
    const TDisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        if (name && *name) std::fprintf(stderr, "lumenface: cannot open the X display '%s'\n", name);
        else std::fputs("lumenface: cannot open the X display: DISPLAY is not set\n", stderr);
        return 1;
    }
    const TClockSettings settings = EffectiveSettings(options);
    // Both outlive the try block because the host is destroyed at its end: its message is copied
    // out first. When EWindowGone is thrown, code is still 0, so a window that has gone is a
    // normal end with a message.
    int code = 0;
    std::string message;
    try {
        TSystemClock clock;
        THost host(display.get(), options, settings, hackWindow, signals, clock);
        code = host.Run();
        message = host.Message();
    } catch (const EWindowGone& e) {
        message = e.what();  // as when the window goes while it runs
    }
    if (!message.empty()) std::fprintf(stderr, "lumenface: %s\n", message.c_str());
    return code;
}

}  // namespace
}  // namespace lumenface

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its parsed configuration for the life of the process;
// LeakSanitizer would report it at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Nothing but the program's own lines on stderr, where its messages go.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

// The last stop for exceptions: each ends in one line on stderr and exit code 1. bad_alloc is
// caught first because it is also a std::exception, and its fixed text is written without building
// a string, which could fail again.
int main(int argc, char** argv) {
    try {
        return lumenface::Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("lumenface: not enough memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumenface: %s\n", lumenface::ErrorText(e).c_str());
    }
    return 1;
}
