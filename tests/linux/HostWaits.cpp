#include "HostWaits.h"

namespace lumenface::linuxhost {

namespace {
constexpr auto Generous = 30s;  // an upper bound on a busy machine, never a wait
}  // namespace

std::string WaitForFace(Display* display, Window window, const TRect& clock, e2e::TProcess& host) {
    std::string problem = "nothing captured";
    e2e::WaitUntil(
        [&] {
            const std::optional<TPicture> picture = Capture(display, window);
            problem = !picture ? "the window cannot be read"
                      : picture->Width < clock.Right || picture->Height < clock.Bottom
                          ? "the window is smaller than the clock"
                          : FaceProblem(*picture, clock);
            return problem.empty() || !host.Running();
        },
        Generous, 50ms);
    if (!host.Running()) problem += " (the host ended: " + host.Output() + ")";
    return problem;
}

bool WaitForNewFrames(Display* display, Window window, e2e::TProcess& host) {
    std::optional<TPicture> last = Capture(display, window);
    int changes = 0;
    const bool drawn = e2e::WaitUntil(
        [&] {
            std::optional<TPicture> now = Capture(display, window);
            if (now && last && !(*now == *last)) ++changes;
            last = std::move(now);
            return changes >= 2 || !host.Running();
        },
        Generous, 50ms);
    return drawn && host.Running();
}

}  // namespace lumenface::linuxhost
