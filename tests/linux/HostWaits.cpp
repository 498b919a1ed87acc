/*
 * Polls pictures of a running host until they show what a test waits for, the host ends or the
 * time runs out. The waits work on a function that takes a picture; the overloads for a window
 * wrap Capture in one.
 */
#include "HostWaits.h"

namespace lumenface::linuxhost {

namespace {
constexpr auto Generous = 60s;  // an upper bound on a busy machine, never a wait
}  // namespace

std::string WaitForFace(const TShooter& shoot, e2e::TProcess& host, const TRect& clock) {
    std::string problem = "nothing captured";
    e2e::WaitUntil(
        [&] {
            const std::optional<TPicture> picture = shoot();
            // The size is checked first, so FaceProblem reads no pixel beyond the picture's right
            // or bottom edge.
            problem = !picture ? "the picture cannot be taken"
                      : picture->Width < clock.Right || picture->Height < clock.Bottom
                          ? "the picture is smaller than the clock"
                          : FaceProblem(*picture, clock);
            return problem.empty() || !host.Running();
        },
        Generous, 50ms);
    // A host that ended is a failure even if its last picture was right: this makes the result
    // non-empty.
    if (!host.Running()) problem += " (the host ended: " + host.Output() + ")";
    return problem;
}

bool WaitForNewFrames(const TShooter& shoot, e2e::TProcess& host) {
    std::optional<TPicture> last = shoot();
    int changes = 0;
    const bool drawn = e2e::WaitUntil(
        [&] {
            std::optional<TPicture> now = shoot();
            // Only two successive captures that both succeeded are compared; after a failed one,
            // the next picture merely becomes the new reference.
            if (now && last && !(*now == *last)) ++changes;
            last = std::move(now);
            return changes >= 2 || !host.Running();
        },
        Generous, 50ms);
    // The wait also succeeds when the host ends, so that case is ruled out here.
    return drawn && host.Running();
}

std::string WaitForFace(Display* display, Window window, const TRect& clock, e2e::TProcess& host) {
    return WaitForFace([&] { return Capture(display, window); }, host, clock);
}

bool WaitForNewFrames(Display* display, Window window, e2e::TProcess& host) {
    return WaitForNewFrames([&] { return Capture(display, window); }, host);
}

}  // namespace lumenface::linuxhost
