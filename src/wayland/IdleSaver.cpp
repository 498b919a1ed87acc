/*
 * Alternates between waiting for the seat to go idle and running the full-screen saver. The
 * constructor connects and binds the seat and an idle manager. Run then arms, waits and shows
 * until one of the steps returns false, with ExitCode and EndMessage holding the outcome.
 */
#include "IdleSaver.h"

#include <string_view>
#include <utility>

#include "Connection.h"
#include "EventWait.h"
#include "WaylandHost.h"

namespace lumenface {
namespace {

TIdleSaver& Of(void* data) { return *static_cast<TIdleSaver*>(data); }

}  // namespace

const wl_registry_listener TIdleSaver::RegistryListener = {
    .global = [](void* data, wl_registry*, std::uint32_t name, const char* interface,
                 std::uint32_t version) { Of(data).Global(name, interface, version); },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

TIdleSaver::TIdleSaver(const THostOptions& options, TSignalFd& signals, TSettingsSource settings)
    : Options(options), Signals(signals), Settings(std::move(settings)) {
    Options.Mode = THostMode::FullScreen;
    Display = Connect();
    Registry.reset(wl_display_get_registry(Display.get()));
    wl_registry_add_listener(Registry.get(), &RegistryListener, this);
    // The globals are delivered during this roundtrip, so the checks below cannot come before it.
    Roundtrip(Display.get());
    if (!Notice.Offered())
        throw EWaylandUnavailable(
            "--idle: the Wayland compositor offers no idle notification (neither ext_idle_notifier_v1 nor "
            "org_kde_kwin_idle)");
    if (!Seat) throw EWaylandUnavailable("--idle: the Wayland compositor offers no wl_seat");
}

// A second seat falls through to the notice, which ignores interfaces other than its two.
void TIdleSaver::Global(std::uint32_t name, const char* interface, std::uint32_t version) {
    // The first seat's idle time; the seat is only named in the requests.
    if (std::string_view(interface) == wl_seat_interface.name && !Seat)
        Seat.reset(static_cast<wl_seat*>(wl_registry_bind(Registry.get(), name, &wl_seat_interface, 1)));
    else
        Notice.Global(Registry.get(), name, interface, version);
}

bool TIdleSaver::WaitForIdle() {
    wl_display* display = Display.get();
    while (!Notice.Idle()) {
        const TWake wake = WaitForEvents(display, Signals, -1);
        // The wait only queues what it reads; this dispatch is what runs the idle listener, so the
        // loop tests Idle again after it.
        if (wake.Lost || wl_display_dispatch_pending(display) < 0) {
            ExitCode = 1;
            EndMessage = ConnectionClosed;
            return false;
        }
        // ExitCode is still 0 here, since another round starts only after a saver that returned 0.
        if (wake.Signalled) return false;
    }
    return true;
}

bool TIdleSaver::ShowSaver() {
    Notice.Disarm();
    wl_display_flush(Display.get());  // the compositor drops it now, not after the saver
    // Settings is called for each showing, so a change made between two of them is picked up.
    TWaylandHost saver(Options, Settings(), Signals);
    const int code = saver.Run();
    if (code == 0 && !saver.Stopped()) return true;
    ExitCode = code;
    EndMessage = saver.Message();
    return false;
}

int TIdleSaver::Run() {
    const std::uint32_t timeoutMs = Options.IdleSeconds * 1000;
    do {
        Notice.Arm(Seat.get(), timeoutMs);
    } while (WaitForIdle() && ShowSaver());
    return ExitCode;
}

}  // namespace lumenface
