// Waits on what a compositor's screen shows while a host runs: each ends as
// soon as the picture holds (or the host has ended), bounded by Generous.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Harness.h"
#include "HostWaits.h"
#include "PrivateSession.h"
#include "Types.h"

namespace lumenface::wayland {

using namespace std::chrono_literals;

inline constexpr auto Generous = 60s;  // an upper bound on a busy machine, never a wait

// A picture of what the test looks at (an output, a rectangle); the face and
// new frames are waited for as on X11.
using linuxhost::TShooter;
using linuxhost::WaitForFace;
using linuxhost::WaitForNewFrames;

// Until the picture is all black, while the host runs.
bool WaitForBlack(const TShooter& shoot, e2e::TProcess& host);

}  // namespace lumenface::wayland
