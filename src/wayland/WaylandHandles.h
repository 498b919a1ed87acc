// One owner per Wayland object kind: a unique_ptr whose deleter sends the
// object's destroy request (or releases it) and frees the proxy.
#pragma once

#include <memory>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace lumenface {

// The protocol headers' destroy functions are static inline, whose linkage
// a deleter of a header's type may not use: each has a deleter of its own.
#define LUMENFACE_WL_OWNER(Owner, Type, destroy)                      \
    struct Owner##Deleter {                                           \
        void operator()(Type* object) const {                         \
            if (object) destroy(object);                              \
        }                                                             \
    };                                                                \
    using Owner = std::unique_ptr<Type, Owner##Deleter>

// Objects of interfaces with a release request are released where the
// compositor knows it, so it frees its side too.
#define LUMENFACE_WL_RELEASE(object, kind, KIND)                                                   \
    (kind##_get_version(object) >= KIND##_RELEASE_SINCE_VERSION ? kind##_release(object) : kind##_destroy(object))

// Disconnecting frees the connection itself, so this owner must outlive the owners of all proxies
// made from it.
LUMENFACE_WL_OWNER(TWlDisplay, wl_display, wl_display_disconnect);
// A registry has no destroy request in the protocol; this frees only the client's proxy.
LUMENFACE_WL_OWNER(TWlRegistry, wl_registry, wl_registry_destroy);
LUMENFACE_WL_OWNER(TWlCompositor, wl_compositor, wl_compositor_destroy);
LUMENFACE_WL_OWNER(TWlShm, wl_shm, wl_shm_destroy);
// The lambda stands in for a destroy function, since the choice between release and destroy
// depends on the version the object was bound at. For wl_seat release begins with version 5; below
// that only the proxy is freed.
LUMENFACE_WL_OWNER(TWlSeat, wl_seat, [](wl_seat* o) { LUMENFACE_WL_RELEASE(o, wl_seat, WL_SEAT); });
// Release begins with version 3 for wl_output.
LUMENFACE_WL_OWNER(TWlOutput, wl_output, [](wl_output* o) { LUMENFACE_WL_RELEASE(o, wl_output, WL_OUTPUT); });
// Keyboards and pointers take their version from the seat that made them, and can be released from
// version 3 on. With a seat bound at 2, the compositor is not told that they are gone.
LUMENFACE_WL_OWNER(TWlKeyboard, wl_keyboard,
                   [](wl_keyboard* o) { LUMENFACE_WL_RELEASE(o, wl_keyboard, WL_KEYBOARD); });
LUMENFACE_WL_OWNER(TWlPointer, wl_pointer, [](wl_pointer* o) { LUMENFACE_WL_RELEASE(o, wl_pointer, WL_POINTER); });
// Owners of role objects made for a surface have to be reset before this one.
LUMENFACE_WL_OWNER(TWlSurface, wl_surface, wl_surface_destroy);
LUMENFACE_WL_OWNER(TWlBuffer, wl_buffer, wl_buffer_destroy);
// Resetting a callback that has not fired cancels it on this side: libwayland discards its done
// event when it comes.
LUMENFACE_WL_OWNER(TWlCallback, wl_callback, wl_callback_destroy);
// Must outlive the xdg_surfaces made from it; destroying it earlier is a protocol error.
LUMENFACE_WL_OWNER(TXdgWmBase, xdg_wm_base, xdg_wm_base_destroy);
LUMENFACE_WL_OWNER(TXdgSurface, xdg_surface, xdg_surface_destroy);
// To be reset before the TXdgSurface it came from, for the same reason.
LUMENFACE_WL_OWNER(TXdgToplevel, xdg_toplevel, xdg_toplevel_destroy);
LUMENFACE_WL_OWNER(TXdgOutputManager, zxdg_output_manager_v1, zxdg_output_manager_v1_destroy);
LUMENFACE_WL_OWNER(TXdgOutput, zxdg_output_v1, zxdg_output_v1_destroy);
LUMENFACE_WL_OWNER(TLayerShell, zwlr_layer_shell_v1, zwlr_layer_shell_v1_destroy);
LUMENFACE_WL_OWNER(TLayerSurface, zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy);
LUMENFACE_WL_OWNER(TIdleNotifier, ext_idle_notifier_v1, ext_idle_notifier_v1_destroy);
LUMENFACE_WL_OWNER(TIdleNotification, ext_idle_notification_v1, ext_idle_notification_v1_destroy);
LUMENFACE_WL_OWNER(TKdeIdle, org_kde_kwin_idle, org_kde_kwin_idle_destroy);
// Here release is the interface's own destructor request and frees the proxy too, so no version
// test is needed.
LUMENFACE_WL_OWNER(TKdeIdleTimeout, org_kde_kwin_idle_timeout, org_kde_kwin_idle_timeout_release);
LUMENFACE_WL_OWNER(TViewporter, wp_viewporter, wp_viewporter_destroy);
LUMENFACE_WL_OWNER(TViewport, wp_viewport, wp_viewport_destroy);
// The plural is the global manager; the singular below is the object made from it for one surface.
LUMENFACE_WL_OWNER(TFractionalScales, wp_fractional_scale_manager_v1, wp_fractional_scale_manager_v1_destroy);
LUMENFACE_WL_OWNER(TFractionalScale, wp_fractional_scale_v1, wp_fractional_scale_v1_destroy);
// The three xkb owners hold references to counted objects local to this process. A keymap keeps
// its context alive and a state its keymap, so they may be reset in any order.
LUMENFACE_WL_OWNER(TXkbContext, xkb_context, xkb_context_unref);
LUMENFACE_WL_OWNER(TXkbKeymap, xkb_keymap, xkb_keymap_unref);
LUMENFACE_WL_OWNER(TXkbState, xkb_state, xkb_state_unref);

#undef LUMENFACE_WL_RELEASE
#undef LUMENFACE_WL_OWNER

}  // namespace lumenface
