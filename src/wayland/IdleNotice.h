// The compositor's word that a seat has had no input for a while, through
// ext-idle-notify-v1 where it is offered, else org_kde_kwin_idle. Armed, it
// turns Idle() once the seat has been idle for the time; armed again, the
// time counts afresh from then and what the last one said is dropped.
#pragma once

#include <cstdint>

#include "WaylandHandles.h"

namespace lumenface {

class TIdleNotice {
public:
    // Binds the global when it is one of the two protocols' managers.
    void Global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    bool Offered() const { return Notifier || Kde; }
    void Arm(wl_seat* seat, std::uint32_t timeoutMs);
    // No notification until armed again: nothing comes while the saver shows.
    void Disarm();
    bool Idle() const { return Fired; }

private:
    static const ext_idle_notification_v1_listener NotificationListener;
    static const org_kde_kwin_idle_timeout_listener KdeTimeoutListener;

    TIdleNotifier Notifier;
    TKdeIdle Kde;
    TIdleNotification Notification;
    TKdeIdleTimeout KdeTimeout;
    bool Fired = false;
};

}  // namespace lumenface
