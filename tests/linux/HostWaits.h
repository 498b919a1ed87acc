// Waiting on an X server for what the host draws: the face in its place, and
// new frames.
#pragma once

#include <string>

#include "HostChecks.h"
#include "XTestDisplay.h"

namespace lumenface::linuxhost {

// Waits until the window shows the face over the clock rectangle; the last
// problem seen, empty once it does.
std::string WaitForFace(Display* display, Window window, const TRect& clock, e2e::TProcess& host);

// Waits until the host has drawn two new frames in the window: the second
// hand moves once a second, so the picture changes; an event sent before has
// been handled by then. False when the host ended.
bool WaitForNewFrames(Display* display, Window window, e2e::TProcess& host);

}  // namespace lumenface::linuxhost
