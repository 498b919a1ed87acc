// The compositor's outputs as the host follows them: each wl_output with
// its name, place in the compositor's space, integer scale and mode, known
// once its first "done" has come.
#pragma once

#include <cstdint>
#include <string>

#include "Types.h"
#include "WaylandHandles.h"

namespace lumenface {

struct TOutput {
    std::uint32_t Global = 0;  // the registry's name of the global
    TWlOutput Proxy;
    std::string Name;           // "HEADLESS-1", "DP-2" (wl_output 4)
    TPoint Place{};             // top-left corner in the compositor's space
    std::int32_t Scale = 1;
    bool Done = false;          // its properties have all come once

    // Binds the global and listens to it.
    TOutput(wl_registry* registry, std::uint32_t global, std::uint32_t version);
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;
};

}  // namespace lumenface
