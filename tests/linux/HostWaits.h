// Waiting for what a host draws, on any screen a test can take pictures of
// (an X window here, a compositor's output in the Wayland tests): the face in
// its place, and new frames. Each wait ends as soon as the picture holds or
// the host has ended.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "HostChecks.h"
#include "XTestDisplay.h"

namespace lumenface::linuxhost {

// A picture of what the test looks at: a window, an output, a rectangle.
using TShooter = std::function<std::optional<TPicture>()>;

// Waits until the picture shows the face over the clock rectangle; the last
// problem seen, empty once it does.
std::string WaitForFace(const TShooter& shoot, e2e::TProcess& host, const TRect& clock);

// Waits until the picture has shown two new frames: the second hand moves
// once a second, so the picture changes; input sent before has been handled
// by then. False when the host ended.
bool WaitForNewFrames(const TShooter& shoot, e2e::TProcess& host);

// Waits until the window shows the face over the clock rectangle; the last
// problem seen, empty once it does.
std::string WaitForFace(Display* display, Window window, const TRect& clock, e2e::TProcess& host);

// Waits until the host has drawn two new frames in the window: the second
// hand moves once a second, so the picture changes; an event sent before has
// been handled by then. False when the host ended.
bool WaitForNewFrames(Display* display, Window window, e2e::TProcess& host);

}  // namespace lumenface::linuxhost
