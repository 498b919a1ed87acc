/*
 * Connects to the compositor, gathers its globals and runs the loop until something ends it. The
 * constructor waits for the globals and their properties before it makes surfaces, which borrow
 * them. Run then repeats three steps: dispatch the events, tick the surfaces when a frame is due,
 * and wait. Event handlers mostly record what happened or call End; covers and outputs are added
 * and removed in Dispatch after the events are through. In full screen, input goes to Input and
 * Pointer to decide whether it ends the saver, while the window ends on Escape, q or its close.
 */
#include "WaylandHost.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <chrono>

#include "Connection.h"
#include "EventWait.h"
#include "SaverRules.h"

namespace lumenface {
namespace {

using TMonotonic = std::chrono::steady_clock;

TWaylandHost& Of(void* data) { return *static_cast<TWaylandHost*>(data); }

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t version,
        std::uint32_t wanted) {
    // Asking for more than is offered is a protocol error, so the lower version wins: 6 offered
    // and 5 wanted binds 5, 3 offered binds 3.
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(version, wanted)));
}

// The saver's message for a pointer button.
std::uint32_t ButtonMessage(std::uint32_t button) {
    switch (button) {
        case BTN_LEFT: return msg::LButtonDown;
        case BTN_MIDDLE: return msg::MButtonDown;
        case BTN_RIGHT: return msg::RButtonDown;
        default: return msg::LButtonDown;  // further buttons end it as the left one does
    }
}

}  // namespace

const wl_registry_listener TWaylandHost::RegistryListener = {
    .global = [](void* data, wl_registry*, std::uint32_t name, const char* interface,
                 std::uint32_t version) { Of(data).Global(name, interface, version); },
    .global_remove = [](void* data, wl_registry*, std::uint32_t name) { Of(data).GlobalGone(name); },
};

// A client that leaves pings unanswered may be treated as hung.
const xdg_wm_base_listener TWaylandHost::WmBaseListener = {
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

TWaylandHost::TWaylandHost(const THostOptions& options, const TClockSettings& settings, TSignalFd& signals)
    : Options(options), Settings(settings), Signals(signals), FullScreen(options.Mode == THostMode::FullScreen) {
    Display = Connect();
    Registry.reset(wl_display_get_registry(Display.get()));
    // The first roundtrip below delivers the globals to Global, which reads Registry, so that must
    // be set by then.
    wl_registry_add_listener(Registry.get(), &RegistryListener, this);
    // The globals, then what each output and seat says of itself (outputs
    // announced before the output manager take their places from it now).
    Roundtrip(Display.get());
    for (const auto& output : Outputs) output->UseXdgOutput(OutputPlaces.get());
    Roundtrip(Display.get());
    if (!Compositor || !Shm) throw EWaylandUnavailable("the Wayland compositor offers no wl_compositor or wl_shm");
    // Covers made as layer surfaces do without xdg_wm_base. The window needs it, and so do covers
    // where there is no layer shell.
    if (!WmBase && !(FullScreen && Layers))
        throw EWaylandUnavailable("the Wayland compositor offers no xdg_wm_base for windows");
    // Holds plain pointers and references to this host's members, so the surfaces must be gone
    // before any of those are.
    Services.reset(new TSurfaceServices{Compositor.get(), Shm.get(), WmBase.get(), Layers.get(),
                                        FractionalScales.get(), Viewporter.get(), Outputs, Settings, Canvases, Locale,
                                        Clock});
    if (FullScreen) {
        FollowOutputs();
    } else {
        Surfaces.push_back(std::make_unique<TSurface>(*Services, TSurfaceRole::Window, nullptr));
        Surfaces.front()->ShowClock(true);
    }
    // Sends the surfaces' first commits on their way.
    wl_display_flush(Display.get());
}

// Users go before what they use: surfaces before the outputs and globals they borrow, the registry
// last. The final flush sends the queued destroy requests while the display is still open.
TWaylandHost::~TWaylandHost() {
    Surfaces.clear();
    Seats.clear();
    Outputs.clear();
    OutputPlaces.reset();
    Viewporter.reset();
    FractionalScales.reset();
    Layers.reset();
    WmBase.reset();
    Shm.reset();
    Compositor.reset();
    Registry.reset();
    if (Display) wl_display_flush(Display.get());
}

// Called for each global at the start and again for those that appear later, such as a newly
// connected output. Interfaces it does not know are passed over.
void TWaylandHost::Global(std::uint32_t name, const char* interface, std::uint32_t version) {
    wl_registry* registry = Registry.get();
    const std::string_view kind = interface;
    if (kind == wl_compositor_interface.name) {
        // Version 4 brings the damage in buffer pixels that TSurface uses for the black picture.
        Compositor.reset(Bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4));
    } else if (kind == wl_shm_interface.name) {
        Shm.reset(Bind<wl_shm>(registry, name, wl_shm_interface, version, 1));
    } else if (kind == xdg_wm_base_interface.name) {
        WmBase.reset(Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 5));
        xdg_wm_base_add_listener(WmBase.get(), &WmBaseListener, this);
    } else if (kind == zwlr_layer_shell_v1_interface.name) {
        Layers.reset(Bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, 4));
    } else if (kind == wp_fractional_scale_manager_v1_interface.name) {
        FractionalScales.reset(Bind<wp_fractional_scale_manager_v1>(registry, name,
                                                                    wp_fractional_scale_manager_v1_interface, version, 1));
    } else if (kind == wp_viewporter_interface.name) {
        Viewporter.reset(Bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1));
    } else if (kind == zxdg_output_manager_v1_interface.name) {
        OutputPlaces.reset(Bind<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface, version, 3));
    } else if (kind == wl_seat_interface.name) {
        Seats.push_back(std::make_unique<TSeat>(registry, name, version, static_cast<TInputSink&>(*this)));
    } else if (kind == wl_output_interface.name) {
        Outputs.push_back(std::make_unique<TOutput>(registry, name, version));
        // The manager is null when it is announced after this output; the constructor makes up for
        // that after its first roundtrip.
        Outputs.back()->UseXdgOutput(OutputPlaces.get());
    }
}

// A name identifies one global of whatever kind. If no output has it a seat may, and that is
// dropped at once; for other kinds nothing matches. An output is only marked, for DropGoneOutputs
// to remove.
void TWaylandHost::GlobalGone(std::uint32_t name) {
    const auto output = std::find_if(Outputs.begin(), Outputs.end(), [&](const auto& o) { return o->Global == name; });
    if (output == Outputs.end()) {
        std::erase_if(Seats, [&](const auto& s) { return s->Global() == name; });
        return;
    }
    (*output)->Gone = true;
    if (Pointer.OutputGone(&(*output)->Place)) End("");
}

// Outputs whose globals went away, and their covers, destroyed once the
// events at hand are dispatched: libwayland 1.21 leaks a proxy destroyed
// while an event already read names it (the pointer's leave of the cover).
void TWaylandHost::DropGoneOutputs() {
    // The window has no output, so a null counts as still there.
    const auto gone = [](const TOutput* output) { return output && output->Gone; };
    if (std::none_of(Outputs.begin(), Outputs.end(), [&](const auto& o) { return gone(o.get()); })) return;
    // Covers go first because they point to their outputs. The surfaces left are then rescaled,
    // since the window's scale may have come from an output just removed.
    std::erase_if(Surfaces, [&](const auto& s) { return gone(s->Output()); });
    std::erase_if(Outputs, [&](const auto& o) { return gone(o.get()); });
    for (const auto& surface : Surfaces) surface->Rescale();
}

// The saver's covers: one for each output whose properties have come, none
// for an output whose cover the compositor closed; the clock on the output
// --output names, else on the first.
void TWaylandHost::FollowOutputs() {
    std::erase_if(Surfaces, [](const auto& s) { return s->Closed(); });
    for (const auto& output : Outputs) {
        // An output still waiting for its properties is skipped and picked up after a later
        // dispatch.
        if (!output->Done) continue;
        const bool covered = std::any_of(Surfaces.begin(), Surfaces.end(),
                                         [&](const auto& s) { return s->Output() == output.get(); });
        if (!covered)
            Surfaces.push_back(std::make_unique<TSurface>(
                *Services, Layers ? TSurfaceRole::Layer : TSurfaceRole::FullScreenToplevel, output.get()));
    }
    // The first ready output is the fallback and a matching name overrides it. With outputs A and
    // B, asking for B gives B; asking for an unknown name, or for none, gives A.
    const TOutput* primary = nullptr;
    for (const auto& output : Outputs) {
        if (!output->Done) continue;
        if (!primary) primary = output.get();
        if (!Options.Output.empty() && output->Name == Options.Output) {
            primary = output.get();
            break;
        }
    }
    for (const auto& surface : Surfaces) {
        // Run after every dispatch, so both calls return early when nothing changed. If the
        // primary moves to another output, the former one turns black in the same pass.
        surface->ShowClock(surface->Output() == primary);
        surface->Rescale();
    }
}

TSurface* TWaylandHost::SurfaceOf(wl_surface* surface) const {
    for (const auto& s : Surfaces)
        if (s->Get() == surface) return s.get();
    return nullptr;
}

// The first message that is not empty is kept, so a later plain end does not erase the reason.
void TWaylandHost::End(const std::string& message) {
    Running = false;
    if (EndMessage.empty()) EndMessage = message;
}

// In the saver any key press goes to the rules, even one without a symbol. The window reacts only
// to Escape and lower-case q, so without a key map no key closes it.
void TWaylandHost::KeyPressed(xkb_keysym_t key) {
    if (FullScreen) SaverMessage(msg::KeyDown, Pointer.Place());
    else if (key == XKB_KEY_Escape || key == XKB_KEY_q) End("");
}

void TWaylandHost::PointerAt(wl_pointer* pointer, wl_surface* surface, double x, double y, bool enter,
                             std::uint32_t serial) {
    // The window keeps its cursor and ignores pointer movement.
    if (!FullScreen) return;
    if (enter) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);  // no cursor over the saver
    const TSurface* s = SurfaceOf(surface);
    // Whole pixels of the compositor's logical space, as the rules count
    // them: on outputs of different scales a distance in device pixels
    // would depend on which output the pointer is over. Judged once the
    // outputs' places have come.
    const TPoint local{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    // Fractions are cut off above, so 10.9 counts as 10. A surface that is not a cover is reported
    // with a null place.
    Pointer.Report(s && s->Output() ? &s->Output()->Place : nullptr, local);
}

void TWaylandHost::ButtonPressed(std::uint32_t button) {
    if (FullScreen) SaverMessage(ButtonMessage(button), Pointer.Place());
}

void TWaylandHost::Wheel() {
    if (FullScreen) SaverMessage(msg::MouseWheel, Pointer.Place());
}

void TWaylandHost::SaverMessage(std::uint32_t message, const TPoint& at) {
    if (Input.Take(message, at)) End("");
}

void TWaylandHost::Dispatch() {
    // A negative result means the connection has failed, so nothing below may go on using it.
    if (wl_display_dispatch_pending(Display.get()) < 0) {
        ExitCode = 1;
        End(ConnectionClosed);
        return;
    }
    // Must precede FollowOutputs, which would otherwise still count the departed outputs and could
    // choose one as primary.
    DropGoneOutputs();
    if (FullScreen) {
        FollowOutputs();
        // Asked after the batch of events, so it sees the places and positions that came in it
        // together.
        if (Pointer.Settle()) End("");
    } else if (!Surfaces.empty() && Surfaces.front()->Closed()) {
        End("");
    }
}

int TWaylandHost::Run() {
    const auto period = std::chrono::milliseconds(FramePeriodMs);
    auto nextTick = TMonotonic::now() + period;
    wl_display* display = Display.get();
    while (Running) {
        Dispatch();
        if (!Running) break;
        const auto now = TMonotonic::now();
        if (now >= nextTick) {
            for (const auto& surface : Surfaces) surface->Tick();
            // Counting from the planned time keeps the ticks from drifting. If the period were 16
            // ms, a tick due at 100 and run at 103 would put the next at 116; run at 150, it would
            // find 116 past and choose 166.
            nextTick += period;
            if (nextTick <= now) nextTick = now + period;  // after a stall: no burst of frames
        }
        // Rounded up, because a wait cut short would wake before the tick and spin: 3.2 ms becomes
        // 4. A tick already overdue gives 0 and not a negative time.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextTick - TMonotonic::now());
        const TWake wake = WaitForEvents(display, Signals, static_cast<int>(std::max<std::int64_t>(0, wait.count())));
        if (wake.Lost) {
            ExitCode = 1;
            End(ConnectionClosed);
        }
        // May come together with a lost connection. The exit code and message set just above then
        // stay, as End keeps a message already given.
        if (wake.Signalled) {
            StoppedBySignal = true;
            End("");
        }
    }
    return ExitCode;
}

}  // namespace lumenface
