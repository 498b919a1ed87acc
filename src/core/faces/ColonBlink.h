// The blink of a face's colon, shared by the faces that show one.
#pragma once

#include "Types.h"

namespace lumenface {

// Whether the colon shows in a frame of local time t: steady with seconds,
// else lit in the second half of every second. Read from the frame's whole
// milliseconds, never from its DATE: at exactly .500 the fraction of a
// second computed from a DATE can fall a hair below one half.
bool ColonLit(const TSystemTime& t, bool displaySeconds);

}  // namespace lumenface
