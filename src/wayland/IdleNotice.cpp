/*
 * Asks the compositor to report when a seat has been idle, through one of two protocols, and keeps
 * the answer as a flag. Global binds the managers as they are announced, Arm requests a
 * notification from one of them, and its listener sets Fired while events are dispatched. With no
 * manager bound, Arm does no more than disarm.
 */
#include "IdleNotice.h"

#include <string_view>

namespace lumenface {
namespace {

// The data is the address Arm registered, so the object must not move while armed.
TIdleNotice& Of(void* data) { return *static_cast<TIdleNotice*>(data); }

}  // namespace

// Only the idle event counts: input after it is the saver's to judge, by
// its own rules, and the next wait arms a fresh notification.
const ext_idle_notification_v1_listener TIdleNotice::NotificationListener = {
    .idled = [](void* data, ext_idle_notification_v1*) { Of(data).Fired = true; },
    .resumed = [](void*, ext_idle_notification_v1*) {},
};

const org_kde_kwin_idle_timeout_listener TIdleNotice::KdeTimeoutListener = {
    .idle = [](void* data, org_kde_kwin_idle_timeout*) { Of(data).Fired = true; },
    .resumed = [](void*, org_kde_kwin_idle_timeout*) {},
};

void TIdleNotice::Global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    const std::string_view kind = interface;
    if (kind == ext_idle_notifier_v1_interface.name && !Notifier) {
        Notifier.reset(static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1)));
    } else if (kind == org_kde_kwin_idle_interface.name && !Kde) {
        Kde.reset(static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1)));
    }
}

void TIdleNotice::Disarm() {
    Notification.reset();
    KdeTimeout.reset();
    // Left set, it would end the next wait at once.
    Fired = false;
}

void TIdleNotice::Arm(wl_seat* seat, std::uint32_t timeoutMs) {
    Disarm();
    // The ext protocol is used even when both managers are bound.
    if (Notifier) {
        Notification.reset(ext_idle_notifier_v1_get_idle_notification(Notifier.get(), timeoutMs, seat));
        ext_idle_notification_v1_add_listener(Notification.get(), &NotificationListener, this);
    } else if (Kde) {
        KdeTimeout.reset(org_kde_kwin_idle_get_idle_timeout(Kde.get(), seat, timeoutMs));
        org_kde_kwin_idle_timeout_add_listener(KdeTimeout.get(), &KdeTimeoutListener, this);
    }
}

}  // namespace lumenface
