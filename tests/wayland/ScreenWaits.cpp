#include "ScreenWaits.h"

#include "HostChecks.h"

namespace lumenface::wayland {

using e2e::WaitUntil;

std::string WaitForFace(const TShooter& shoot, e2e::TProcess& host, const TRect& clock) {
    std::string problem = "nothing captured";
    WaitUntil(
        [&] {
            const std::optional<TPicture> shot = shoot();
            problem = !shot ? "the screen cannot be read"
                      : shot->Width < clock.Right || shot->Height < clock.Bottom
                          ? "the picture is too small"
                          : linuxhost::FaceProblem(*shot, clock);
            return problem.empty() || !host.Running();
        },
        Generous, 50ms);
    if (!host.Running()) problem += " (the host ended: " + host.Output() + ")";
    return problem;
}

bool WaitForBlack(const TShooter& shoot, e2e::TProcess& host) {
    return WaitUntil(
               [&] {
                   const auto shot = shoot();
                   return (shot && AllBlack(*shot)) || !host.Running();
               },
               Generous, 50ms) &&
           host.Running();
}

bool WaitForNewFrames(const TShooter& shoot, e2e::TProcess& host) {
    std::optional<TPicture> last = shoot();
    int changes = 0;
    const bool drawn = WaitUntil(
        [&] {
            std::optional<TPicture> now = shoot();
            if (now && last && !(*now == *last)) ++changes;
            last = std::move(now);
            return changes >= 2 || !host.Running();
        },
        Generous, 50ms);
    return drawn && host.Running();
}

}  // namespace lumenface::wayland
