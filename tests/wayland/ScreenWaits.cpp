/*
 * Polls screenshots until one is all black, and fails if the host has ended, even when the screen
 * is black.
 */
#include "ScreenWaits.h"

#include "HostChecks.h"

namespace lumenface::wayland {

using e2e::WaitUntil;

bool WaitForBlack(const TShooter& shoot, e2e::TProcess& host) {
    return WaitUntil(
               [&] {
                   // A failed shot only means another try.
                   const auto shot = shoot();
                   return (shot && AllBlack(*shot)) || !host.Running();
               },
               Generous, 50ms) &&
           host.Running();
}

}  // namespace lumenface::wayland
