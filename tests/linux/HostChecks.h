// What a picture of the analog face must show, from the core's own geometry:
// the hour dots (which stand still whatever the time) in the face colour, black
// beyond the dial and in the corners, the yellow caption at the lower right.
#pragma once

#include <cstdint>
#include <string>

#include "Types.h"
#include "XTestDisplay.h"

namespace lumenface::linuxhost {

constexpr std::uint32_t FaceColor = 0x2080FF;  // RRGGBB, far from the caption's yellow
inline const char* const FaceColorOption = "2080FF";

// What is wrong with the picture of the analog face (default settings but
// the colour) over the clock rectangle; empty when nothing is.
std::string FaceProblem(const TPicture& picture, const TRect& clock);

// Everything of the picture outside the clock rectangle is black.
bool BlackOutside(const TPicture& picture, const TRect& clock);

// Waits until the window shows the face over the clock rectangle; the last
// problem seen, empty once it does.
std::string WaitForFace(Display* display, Window window, const TRect& clock, e2e::TProcess& host);

// Waits until the host has drawn two new frames in the window: the second
// hand moves once a second, so the picture changes; an event sent before has
// been handled by then. False when the host ended.
bool WaitForNewFrames(Display* display, Window window, e2e::TProcess& host);

}  // namespace lumenface::linuxhost
