/*
 * Takes a surface from its creation through the compositor's configure to drawn frames. The
 * constructor gives it a role and commits it without a picture; configure events bring the size
 * and lead to Layout, which rebuilds the pictures if their size, scale or content changed and
 * marks a frame due. TryDraw is the gate before Present, and Present commits a picture together
 * with a frame callback. While that callback is pending further ticks only set Due, so several of
 * them merge into one frame when it fires.
 */
#include "Surface.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "ErrorText.h"
#include "OSError.h"

namespace lumenface {
namespace {

// The window's size until a configure names another, in logical units.
constexpr std::int32_t InitialWidth = 960;
constexpr std::int32_t InitialHeight = 540;

TSurface& Of(void* data) { return *static_cast<TSurface*>(data); }

}  // namespace

const wl_surface_listener TSurface::SurfaceListener = {
    .enter =
        [](void* data, wl_surface*, wl_output* output) {
            TSurface& s = Of(data);
            s.Entered.push_back(output);
            s.Rescale();
        },
    .leave =
        [](void* data, wl_surface*, wl_output* output) {
            TSurface& s = Of(data);
            std::erase(s.Entered, output);
            s.Rescale();
        },
};

const xdg_surface_listener TSurface::XdgSurfaceListener = {
    .configure =
        [](void* data, xdg_surface* surface, std::uint32_t serial) {
            // The acknowledgement must precede the commit that answers it, and Layout may commit
            // at once.
            xdg_surface_ack_configure(surface, serial);
            TSurface& s = Of(data);
            s.HasConfigure = true;
            s.Layout();
        },
};

// The toplevel's configure only stores the size. The xdg_surface configure that follows it ends
// the sequence and runs Layout, so a new size is laid out once.
const xdg_toplevel_listener TSurface::ToplevelListener = {
    .configure =
        [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
            // 0 leaves the size to the client: the window keeps its own.
            TSurface& s = Of(data);
            if (width > 0) s.Width = width;
            if (height > 0) s.Height = height;
        },
    .close = [](void* data, xdg_toplevel*) { Of(data).WasClosed = true; },
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

// A layer surface has size and serial in one event, so it is acknowledged and laid out here in one
// go.
const zwlr_layer_surface_v1_listener TSurface::LayerListener = {
    .configure =
        [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
           std::uint32_t height) {
            zwlr_layer_surface_v1_ack_configure(layer, serial);
            TSurface& s = Of(data);
            s.Configured(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
        },
    .closed = [](void* data, zwlr_layer_surface_v1*) { Of(data).WasClosed = true; },
};

const wl_callback_listener TSurface::FrameListener = {
    .done =
        [](void* data, wl_callback*, std::uint32_t) {
            TSurface& s = Of(data);
            // Must go before TryDraw, which draws nothing while a callback is held.
            s.FrameCallback.reset();
            s.TryDraw();
        },
};

TSurface::TSurface(TSurfaceServices& services, TSurfaceRole role, TOutput* output)
    : Services(services), Kind(role), On(output), Surface(wl_compositor_create_surface(services.Compositor)) {
    if (!Surface) throw EOSError(0, "the compositor's surface cannot be made");
    wl_surface_add_listener(Surface.get(), &SurfaceListener, this);
    // Has to exist before WantedScale, which asks it for the scale.
    Scaling = std::make_unique<TSurfaceScale>(Surface.get(), services.FractionalScales, services.Viewporter,
                                              [this] { Rescale(); });
    Scale = WantedScale();
    if (Kind == TSurfaceRole::Layer) MakeLayer();
    else MakeToplevel();
    wl_surface_commit(Surface.get());  // asks for the first configure
}

// Objects go before what they were made from: the toplevel before its xdg_surface, and the role
// objects and the scaling before the wl_surface. The protocol makes the reverse order an error for
// the xdg objects.
TSurface::~TSurface() {
    Frames.reset();
    Black.reset();
    FrameCallback.reset();
    Layer.reset();
    Toplevel.reset();
    Xdg.reset();
    Scaling.reset();
    Surface.reset();
}

void TSurface::MakeToplevel() {
    Xdg.reset(xdg_wm_base_get_xdg_surface(Services.WmBase, Surface.get()));
    xdg_surface_add_listener(Xdg.get(), &XdgSurfaceListener, this);
    Toplevel.reset(xdg_surface_get_toplevel(Xdg.get()));
    xdg_toplevel_add_listener(Toplevel.get(), &ToplevelListener, this);
    xdg_toplevel_set_title(Toplevel.get(), "Lumenface");
    xdg_toplevel_set_app_id(Toplevel.get(), "lumenface");
    Width = InitialWidth;
    Height = InitialHeight;
    // This role needs an output, since On is dereferenced; so does MakeLayer. The plain window has
    // none.
    if (Kind == TSurfaceRole::FullScreenToplevel) xdg_toplevel_set_fullscreen(Toplevel.get(), On->Proxy.get());
}

// Over everything, panels and notifications too, on all of its output, and
// every key comes to it.
void TSurface::MakeLayer() {
    Layer.reset(zwlr_layer_shell_v1_get_layer_surface(Services.Layers, Surface.get(), On->Proxy.get(),
                                                      ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "lumenface"));
    zwlr_layer_surface_v1_add_listener(Layer.get(), &LayerListener, this);
    // Anchoring to opposite edges is what allows the size of 0 by 0 below: the compositor then
    // chooses the full extent and tells it in the configure. Without both anchors a zero size is a
    // protocol error.
    zwlr_layer_surface_v1_set_anchor(Layer.get(), ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                      ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                      ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                      ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(Layer.get(), 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(Layer.get(), -1);  // over other surfaces' reserved edges
    zwlr_layer_surface_v1_set_keyboard_interactivity(Layer.get(),
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
}

// A zero keeps the present size. A layer surface starts at 0 by 0, so Layout makes no picture
// until both lengths have come.
void TSurface::Configured(std::int32_t width, std::int32_t height) {
    if (width > 0) Width = width;
    if (height > 0) Height = height;
    HasConfigure = true;
    Layout();
}

void TSurface::ShowClock(bool clock) {
    // The host calls this after each dispatch for its covers, so an unchanged choice must not
    // cause a layout and a frame.
    if (clock == Clock) return;
    Clock = clock;
    Layout();
}

std::int32_t TSurface::WantedScale() const { return Scaling->Current(OutputScale()); }

// A cover uses its own output's scale, at least 1. The window takes the largest among the outputs
// it has entered, so on outputs of scale 1 and 2 it gets 2, and before any enter it gets 1.
std::int32_t TSurface::OutputScale() const {
    if (On) return std::max(1, On->Scale);
    std::int32_t scale = 1;
    for (const auto& output : Services.Outputs)
        if (std::find(Entered.begin(), Entered.end(), output->Proxy.get()) != Entered.end())
            scale = std::max(scale, output->Scale);
    return scale;
}

// Cheap to call often: it lays out only when the scale in effect differs from the one in use.
void TSurface::Rescale() {
    if (WantedScale() != Scale) Layout();
}

// Pictures for the size, scale and content it now has; the next one shown
// as soon as the compositor takes it.
void TSurface::Layout() {
    Scale = WantedScale();
    if (!HasConfigure || Width <= 0 || Height <= 0) return;
    const std::int32_t width = TSurfaceScale::Device(Width, Scale), height = TSurfaceScale::Device(Height, Scale);
    // Compares with what the pictures were made for. A window of 960 by 540 at scale 150 has
    // pictures of 1200 by 675; at 180 they become 1440 by 810 and are made anew. The laid sizes
    // start at 0, so the first layout always passes.
    if (width != LaidWidth || height != LaidHeight || Scale != LaidScale || Clock != LaidClock) {
        // Both are dropped so that at most one exists afterwards; Present tells clock from black
        // by which one that is.
        Frames.reset();
        Black.reset();
        LaidWidth = width;
        LaidHeight = height;
        LaidClock = Clock;
        LaidScale = Scale;
        if (Clock)
            Frames = std::make_unique<TClockFrames>(Services.Shm, width, height, Services.Settings,
                                                    Services.Canvases, Services.Locale, Services.Clock);
        else
            Black = std::make_unique<TShmBuffer>(Services.Shm, width, height);
        // This is pending surface state that takes effect with the next commit, so the new mapping
        // and the new picture appear together.
        Scaling->Show(Width, Height, Scale);
        // Lets Present attach the new black picture, and makes Mapped false until something is
        // shown again.
        HasShown = false;
    }
    Due = true;
    TryDraw();
}

void TSurface::Tick() {
    if (!Clock) return;  // black stays as it is
    Due = true;
    TryDraw();
}

void TSurface::TryDraw() {
    // Each condition has its own way back in: a configure runs Layout, Tick sets Due, and the
    // callback's done event calls this again. A closed surface stays undrawn.
    if (!HasConfigure || !Due || FrameCallback || WasClosed) return;
    Present();
}

void TSurface::Present() {
    // The early returns in this method skip the commit, so the surface keeps what it last showed.
    // Due left set means the frame is still owed; cleared, it waits for the next tick or layout.
    if (Frames) {
        try {
            const TFrameResult result = Frames->Draw(Surface.get());
            if (result == TFrameResult::Busy) return;  // both buffers held: the next tick tries again
            if (result == TFrameResult::Unchanged) {
                Due = false;
                return;
            }
        } catch (const std::exception& e) {
            // The frame is missing; the next tick tries again. Said once.
            if (!FrameFailed) std::fprintf(stderr, "lumenface: a frame failed: %s\n", ErrorText(e).c_str());
            FrameFailed = true;
            Due = false;
            return;
        }
    } else if (Black && !HasShown) {
        if (Black->Busy()) return;
        Black->Attach(Surface.get());
        // Damage is given in buffer pixels, hence the laid device size and not Width and Height.
        wl_surface_damage_buffer(Surface.get(), 0, 0, LaidWidth, LaidHeight);
    } else {
        // Black that has already been shown needs no second commit.
        Due = false;
        return;
    }
    Due = false;
    HasShown = true;
    // The callback belongs to the commit that follows it, so it must be requested first.
    FrameCallback.reset(wl_surface_frame(Surface.get()));
    wl_callback_add_listener(FrameCallback.get(), &FrameListener, this);
    wl_surface_commit(Surface.get());
}

}  // namespace lumenface
