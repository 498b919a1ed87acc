// When the host's next frame is due: on the grid of ticks a period apart,
// the first after the frame that just ended. A frame that overran its tick
// skips the ticks it missed rather than queueing them, so the next frame
// shows the newest time and the loop reads its signals and events between
// any two frames.
#pragma once

#include <chrono>

namespace lumenface {

template <typename TTime, typename TPeriod>
constexpr TTime NextTick(TTime scheduled, TTime now, TPeriod period) {
    const TTime next = scheduled + period;
    if (now < next) return next;
    return next + period * ((now - next) / period + 1);
}

}  // namespace lumenface
