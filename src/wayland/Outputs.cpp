/*
 * Fills a TOutput from the events of its wl_output and, once a manager is given, of its
 * xdg_output. The constructor binds the first and UseXdgOutput may add the second later. Both
 * register the object's own address, so it must stay in place while the proxies live.
 */
#include "Outputs.h"

#include <algorithm>

namespace lumenface {
namespace {

TOutput& Of(void* data) { return *static_cast<TOutput*>(data); }

// Events of no use still get an empty handler, because libwayland aborts on a null entry.
const wl_output_listener OutputListener = {
    .geometry = [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                   const char*, const char*, std::int32_t) {
        TOutput& output = Of(data);
        // Once xdg-output is in use its position stands, and a later geometry event must not
        // overwrite it.
        if (!output.Logical) output.Place = {x, y};
    },
    .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
    .done = [](void* data, wl_output*) { Of(data).Done = true; },
    .scale = [](void* data, wl_output*, std::int32_t factor) { Of(data).Scale = std::max(1, factor); },
    .name = [](void* data, wl_output*, const char* name) { Of(data).Name = name; },
    .description = [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener LogicalListener = {
    .logical_position = [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) { Of(data).Place = {x, y}; },
    .logical_size = [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
    .done = [](void*, zxdg_output_v1*) {},
    // Before wl_output 4 (weston 10 offers 3), the only name there is.
    .name =
        [](void* data, zxdg_output_v1*, const char* name) {
            TOutput& output = Of(data);
            // A name from wl_output is kept if it came first, and replaces this one if it comes
            // later.
            if (output.Name.empty()) output.Name = name;
        },
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

}  // namespace

void TOutput::UseXdgOutput(zxdg_output_manager_v1* manager) {
    // A repeated call changes nothing, so the listener is added once.
    if (Logical || !manager) return;
    Logical.reset(zxdg_output_manager_v1_get_xdg_output(manager, Proxy.get()));
    zxdg_output_v1_add_listener(Logical.get(), &LogicalListener, this);
}

TOutput::TOutput(wl_registry* registry, std::uint32_t global, std::uint32_t version) : Global(global) {
    // Capped at version 4, whose events the listener covers: 3 offered binds 3, 6 offered binds 4.
    Proxy.reset(static_cast<wl_output*>(
        wl_registry_bind(registry, global, &wl_output_interface, std::min<std::uint32_t>(version, 4))));
    wl_output_add_listener(Proxy.get(), &OutputListener, this);
}

}  // namespace lumenface
