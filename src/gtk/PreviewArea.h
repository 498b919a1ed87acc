// The settings window's live preview: the clock drawn by the real renderers
// through the cairo canvas, five frames a second, at the widget's device
// pixels so it is sharp at any scale.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CairoCanvas.h"
#include "IcuLocale.h"
#include "Renderer.h"
#include "Settings.h"
#include "SystemClock.h"

#include <gtk/gtk.h>

namespace lumenface {

class TPreviewArea {
public:
    // A drawing area of width x height logical pixels showing settings.
    TPreviewArea(const TClockSettings& settings, int width, int height);
    ~TPreviewArea();
    TPreviewArea(const TPreviewArea&) = delete;
    TPreviewArea& operator=(const TPreviewArea&) = delete;

    GtkWidget* Widget() const { return Area; }
    // The clock from the next frame on shows these settings.
    void Show(const TClockSettings& settings);

private:
    static gboolean OnTick(gpointer self);
    static void OnDraw(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer self);
    // Paints the next frame at the area's current size in device pixels.
    void PaintFrame();

    GtkWidget* Area;
    guint Timer = 0;
    TClockSettings Settings;
    TCairoCanvasFactory Canvases;
    TIcuLocale Locale;
    TSystemClock Clock;
    std::unique_ptr<TClockBitmapRenderer> Renderer;
    std::int32_t FrameWidth = 0, FrameHeight = 0;
    std::vector<std::uint32_t> Pixels;
};

}  // namespace lumenface
