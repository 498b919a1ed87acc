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

// How many of the face's twelve hour dots, each with its glow's margin, the
// picture and the reference (the same face drawn by the core at the same
// size) hold pixel for pixel alike, both over the clock rectangle. The dots
// stand still; a hand may cover a few.
int SameHourDots(const TPicture& picture, const TPicture& reference, const TRect& clock);

// Everything of the picture outside the clock rectangle is black.
bool BlackOutside(const TPicture& picture, const TRect& clock);

}  // namespace lumenface::linuxhost
