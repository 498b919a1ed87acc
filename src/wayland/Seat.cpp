/*
 * Turns the events of a wl_seat into calls on the TInputSink. The capabilities event creates or
 * drops the keyboard and pointer proxies, and the listener tables get the TSeat itself as their
 * data. The keymap event sets up the xkb state and the modifiers event updates it, so the symbol
 * reported for a press follows both the layout and the modifiers held. Motion events name no
 * surface, so the one from the last enter is kept until the pointer leaves it or goes away.
 */
#include "Seat.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "OSError.h"

namespace lumenface {
namespace {

TSeat& Of(void* data) { return *static_cast<TSeat*>(data); }

}  // namespace

// libwayland aborts when an event arrives for a null handler, so events of no interest get empty
// ones, here and in the tables below.
const wl_seat_listener TSeat::SeatListener = {
    .capabilities = [](void* data, wl_seat*, std::uint32_t capabilities) { Of(data).Capabilities(capabilities); },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_keyboard_listener TSeat::KeyboardListener = {
    .keymap = [](void* data, wl_keyboard*, std::uint32_t format, int fd,
                 std::uint32_t size) { Of(data).Keymap(format, fd, size); },
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
            TSeat& seat = Of(data);
            // Releases stop here, so a press and its release make one call. The wire carries evdev
            // codes and XKB keycodes are 8 higher: Escape, evdev 1, is looked up as 9.
            if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
            // Without a key map every key is still a key.
            const xkb_keysym_t symbol = seat.State ? xkb_state_key_get_one_sym(seat.State.get(), key + 8)
                                                   : XKB_KEY_NoSymbol;
            seat.Sink.KeyPressed(symbol);
        },
    .modifiers =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
           std::uint32_t locked, std::uint32_t group) {
            TSeat& seat = Of(data);
            // The two zeros are the depressed and latched layouts. The protocol sends one
            // effective group, which goes in as the locked layout.
            if (seat.State) xkb_state_update_mask(seat.State.get(), depressed, latched, locked, 0, 0, group);
        },
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

const wl_pointer_listener TSeat::PointerListener = {
    .enter =
        [](void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
            TSeat& seat = Of(data);
            seat.PointerSurface = surface;
            seat.Sink.PointerAt(pointer, surface, wl_fixed_to_double(x), wl_fixed_to_double(y), true, serial);
        },
    .leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) { Of(data).PointerSurface = nullptr; },
    .motion =
        [](void* data, wl_pointer* pointer, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
            TSeat& seat = Of(data);
            // Motion counts only between an enter and its leave, since without a surface the
            // coordinates have no meaning.
            if (seat.PointerSurface)
                seat.Sink.PointerAt(pointer, seat.PointerSurface, wl_fixed_to_double(x), wl_fixed_to_double(y),
                                    false, 0);
        },
    .button =
        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
            if (state == WL_POINTER_BUTTON_STATE_PRESSED) Of(data).Sink.ButtonPressed(button);
        },
    .axis = [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) { Of(data).Sink.Wheel(); },
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

TSeat::TSeat(wl_registry* registry, std::uint32_t global, std::uint32_t version, TInputSink& sink)
    : GlobalName(global), Sink(sink), Context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
    // Checked before the bind, so a throw leaves no seat behind. Keymap relies on the context
    // being there.
    if (!Context) throw EOSError(0, "the keyboard's key map context cannot be made");
    // Binds the lower of the offered version and 5: an offer of 8 gives 5, an offer of 3 stays 3.
    // Version 5 is the first where a wl_seat can be released, which TWlSeat's deleter tests for.
    Seat.reset(static_cast<wl_seat*>(
        wl_registry_bind(registry, global, &wl_seat_interface, std::min<std::uint32_t>(version, 5))));
    // The proxy keeps this address for its callbacks, so the object must stay where it was built.
    wl_seat_add_listener(Seat.get(), &SeatListener, this);
}

// The event carries the full set of capabilities, not a change. Comparing it with the proxies held
// makes a repeated event harmless: a device already there is neither made twice nor given a second
// listener.
void TSeat::Capabilities(std::uint32_t capabilities) {
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !Keyboard) {
        Keyboard.reset(wl_seat_get_keyboard(Seat.get()));
        wl_keyboard_add_listener(Keyboard.get(), &KeyboardListener, this);
    } else if (!keyboard && Keyboard) {
        Keyboard.reset();
    }
    if (pointer && !Pointer) {
        Pointer.reset(wl_seat_get_pointer(Seat.get()));
        wl_pointer_add_listener(Pointer.get(), &PointerListener, this);
    } else if (!pointer && Pointer) {
        Pointer.reset();
        // A destroyed proxy delivers no leave, so the surface is forgotten here. Otherwise a later
        // pointer could report motion on it before its own enter.
        PointerSurface = nullptr;
    }
}

// Takes ownership of fd and closes it on every path. Each early return leaves the former Map and
// State in use, so a key map that cannot be read or compiled does not take away a working one.
void TSeat::Keymap(std::uint32_t format, int fd, std::uint32_t size) {
    // A format other than XKB text is turned into a failed mapping, so both cases share the close
    // and the return below.
    void* text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                                                            : MAP_FAILED;
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (text == MAP_FAILED) return;
    TXkbKeymap map(xkb_keymap_new_from_string(Context.get(), static_cast<const char*>(text),
                                              XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    munmap(text, size);
    if (!map) return;
    TXkbState state(xkb_state_new(map.get()));
    if (!state) return;
    // Replaced together, and only once both exist, so State is always made from Map. The new state
    // has no modifiers set until the next modifiers event.
    Map = std::move(map);
    State = std::move(state);
}

}  // namespace lumenface
