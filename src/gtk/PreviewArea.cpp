/*
 * Shows a running clock in a GTK drawing area. OnTick has PaintFrame render into Pixels and queues
 * a redraw; OnDraw puts that buffer on the screen and paints one itself only when there is no
 * renderer yet. Show drops the renderer, so the next PaintFrame with a usable size makes one for
 * the new settings. Frame size, pixels and renderer change together in PaintFrame.
 */
#include "PreviewArea.h"

#include "FaceFactory.h"
#include "Types.h"

namespace lumenface {
namespace {

// The saver's frame rate: one frame every 200 ms.
constexpr guint FrameMilliseconds = 200;

}  // namespace

TPreviewArea::TPreviewArea(const TClockSettings& settings, int width, int height)
    : Area(gtk_drawing_area_new()), Settings(settings) {
    g_object_ref_sink(Area);  // kept until the destructor, whoever else holds it
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(Area), width);
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(Area), height);
    gtk_widget_set_halign(Area, GTK_ALIGN_CENTER);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(Area), OnDraw, this, nullptr);
    Timer = g_timeout_add(FrameMilliseconds, OnTick, this);
}

TPreviewArea::~TPreviewArea() {
    // The timer and the draw function both hold a bare pointer to this object. Both are detached
    // before the reference goes, because a parent may keep the widget alive and draw it later.
    g_source_remove(Timer);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(Area), nullptr, nullptr, nullptr);
    g_object_unref(Area);
}

void TPreviewArea::Show(const TClockSettings& settings) {
    // Equal settings keep the renderer and whatever state it has built up.
    if (settings == Settings) return;
    Settings = settings;
    Renderer.reset();  // a face, glow or colour of its own: a new renderer
    PaintFrame();
    gtk_widget_queue_draw(Area);
}

gboolean TPreviewArea::OnTick(gpointer self) {
    auto* preview = static_cast<TPreviewArea*>(self);
    preview->PaintFrame();
    gtk_widget_queue_draw(preview->Area);
    return G_SOURCE_CONTINUE;
}

void TPreviewArea::PaintFrame() {
    // GTK sizes are in logical units, while the frame is rendered in device pixels: a width of 200
    // at scale 2 gives 400.
    const int scale = gtk_widget_get_scale_factor(Area);
    const std::int32_t width = gtk_widget_get_width(Area) * scale;
    const std::int32_t height = gtk_widget_get_height(Area) * scale;
    if (width <= 0 || height <= 0) return;  // not laid out yet
    if (!Renderer || width != FrameWidth || height != FrameHeight) {
        FrameWidth = width;
        FrameHeight = height;
        Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        Renderer = CreateClockRenderer(Settings, TRect{0, 0, width, height}, TRenderServices{Canvases, Locale, Clock});
    }
    TPixelSurface target{Pixels.data(), FrameWidth, FrameHeight, FrameWidth};
    Renderer->Paint(&target);
}

void TPreviewArea::OnDraw(GtkDrawingArea*, cairo_t* cr, int, int, gpointer self) {
    auto* preview = static_cast<TPreviewArea*>(self);
    if (!preview->Renderer) preview->PaintFrame();
    if (preview->Pixels.empty()) return;
    // Cairo wraps the buffer without copying it, with a stride in bytes, hence the 4 per pixel.
    // RGB24 ignores the top byte of each pixel.
    cairo_surface_t* frame = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(preview->Pixels.data()), CAIRO_FORMAT_RGB24, preview->FrameWidth,
        preview->FrameHeight, preview->FrameWidth * 4);
    const int scale = gtk_widget_get_scale_factor(preview->Area);
    // Maps device pixels back to logical units, so a 400-pixel frame at scale 2 covers 200 units
    // instead of being drawn twice too large.
    cairo_surface_set_device_scale(frame, scale, scale);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(frame);
}

}  // namespace lumenface
