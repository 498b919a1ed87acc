// Waits on what a compositor's screen shows while a host runs: each ends as
// soon as the picture holds (or the host has ended), bounded by Generous.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Harness.h"
#include "PrivateSession.h"
#include "Types.h"

namespace lumenface::wayland {

using namespace std::chrono_literals;

inline constexpr auto Generous = 60s;  // an upper bound on a busy machine, never a wait

// A picture of what the test looks at: an output, a rectangle.
using TShooter = std::function<std::optional<TPicture>()>;

// Until the picture shows the face over the clock rectangle; the last
// problem seen, empty once it does.
std::string WaitForFace(const TShooter& shoot, e2e::TProcess& host, const TRect& clock);
// Until the picture is all black, while the host runs.
bool WaitForBlack(const TShooter& shoot, e2e::TProcess& host);
// Until the picture has shown two new frames while the host runs: the second
// hand moves once a second, so input sent before has been handled by then.
bool WaitForNewFrames(const TShooter& shoot, e2e::TProcess& host);

}  // namespace lumenface::wayland
