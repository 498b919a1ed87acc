// The compositor's outputs as the host follows them: each wl_output with
// its name, integer scale and place in the compositor's space (xdg-output's
// logical position where the compositor offers it: wl_output's own is 0, 0
// on some), known once its first "done" has come.
#pragma once

#include <cstdint>
#include <string>

#include "Types.h"
#include "WaylandHandles.h"

namespace lumenface {

struct TOutput {
    std::uint32_t Global = 0;  // the registry's name of the global
    TWlOutput Proxy;
    std::string Name;           // "HEADLESS-1", "DP-2" (wl_output 4, else xdg-output's)
    TPoint Place{};             // top-left corner in the compositor's space
    TXdgOutput Logical;         // where its place comes from, when offered
    std::int32_t Scale = 1;
    bool Done = false;          // its properties have all come once
    bool Gone = false;          // its global went away; destroyed after the events at hand

    // Binds the global and listens to it.
    TOutput(wl_registry* registry, std::uint32_t global, std::uint32_t version);
    // Takes its place from xdg-output from now on.
    void UseXdgOutput(zxdg_output_manager_v1* manager);
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;
};

}  // namespace lumenface
