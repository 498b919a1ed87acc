// A pointer for the Wayland tests: a virtual pointer on the compositor's
// seat (zwlr_virtual_pointer_v1), driven by lines written to the FIFO named
// on the command line, each answered on standard output with "done N" once
// the compositor has handled it:
//   move DX DY       relative motion
//   at X Y W H       absolute position X, Y in a layout of W x H
//   click            the left button pressed and released
//   quit
#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct TGlobals {
    wl_seat* Seat = nullptr;
    zwlr_virtual_pointer_manager_v1* Manager = nullptr;
};

const wl_registry_listener RegistryListener = {
    .global =
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
            auto& globals = *static_cast<TGlobals*>(data);
            if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.Seat)
                globals.Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
                globals.Manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                    wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

// Runs one command; false for an unknown one.
bool Perform(zwlr_virtual_pointer_v1* pointer, const std::string& line, std::uint32_t time) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "move") {
        double dx = 0, dy = 0;
        if (!(in >> dx >> dy)) return false;
        zwlr_virtual_pointer_v1_motion(pointer, time, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    } else if (verb == "at") {
        std::uint32_t x = 0, y = 0, w = 0, h = 0;
        if (!(in >> x >> y >> w >> h)) return false;
        zwlr_virtual_pointer_v1_motion_absolute(pointer, time, x, y, w, h);
    } else if (verb == "click") {
        zwlr_virtual_pointer_v1_button(pointer, time, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, time + 1, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
        return false;
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: lumenface-test-pointer FIFO\n", stderr);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("lumenface-test-pointer: no Wayland display\n", stderr);
        return 1;
    }
    TGlobals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.Seat || !globals.Manager) {
        std::fputs("lumenface-test-pointer: the compositor offers no seat or zwlr_virtual_pointer_manager_v1\n",
                   stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.Manager, globals.Seat);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    std::uint32_t time = 1, count = 0;
    for (bool quit = false; !quit;) {
        std::ifstream commands(argv[1]);  // each writer's lines, until it closes
        for (std::string line; std::getline(commands, line);) {
            if (line == "quit") {
                quit = true;
                break;
            }
            if (!Perform(pointer, line, time)) {
                std::fprintf(stderr, "lumenface-test-pointer: bad command '%s'\n", line.c_str());
                return 2;
            }
            time += 10;
            if (wl_display_roundtrip(display) < 0) return 1;
            std::printf("done %u\n", ++count);
            std::fflush(stdout);
        }
        if (!commands.is_open()) return 1;
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
