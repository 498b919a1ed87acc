#include "SettingsWindow.h"

#include <cstdio>
#include <memory>

#include "PreviewArea.h"
#include "SettingsForm.h"

#include <gtk/gtk.h>

namespace lumenface {
namespace {

constexpr int PreviewWidth = 320, PreviewHeight = 180;
constexpr int Spacing = 6;

// The window's state: the settings as loaded, the controls' states, and the
// widgets the handlers read. It outlives the window.
struct TSettingsWindow {
    TSettingsStore& Store;
    TClockSettings Stored;
    TSettingsForm Form;
    TPreviewArea Preview;
    GtkWidget* Window = nullptr;
    GtkWidget* Faces[3] = {};  // by TFaceKind
    GtkWidget* Date = nullptr;
    GtkWidget* Seconds = nullptr;
    GtkWidget* Glow = nullptr;
    GtkWidget* Afterglow = nullptr;
    GtkWidget* Color = nullptr;
    bool Open = true;

    TSettingsWindow(TSettingsStore& store, const TClockSettings& stored)
        : Store(store), Stored(stored), Form(FormOf(stored)), Preview(stored, PreviewWidth, PreviewHeight) {}

    // The controls changed: the preview follows them.
    void Changed() { Preview.Show(SettingsOf(Form)); }
};

GdkRGBA RgbaOf(COLORREF color) {
    const COLORREF c = DrawnColor(color);
    return GdkRGBA{static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                   static_cast<float>((c >> 16) & 0xFF) / 255.0f, 1.0f};
}

std::uint8_t Channel(float value) {
    const float v = value < 0 ? 0 : value > 1 ? 1 : value;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

COLORREF ColorOf(const GdkRGBA& rgba) { return RGB(Channel(rgba.red), Channel(rgba.green), Channel(rgba.blue)); }

void OnFaceToggled(GtkCheckButton* button, gpointer data) {
    auto* w = static_cast<TSettingsWindow*>(data);
    if (!gtk_check_button_get_active(button)) return;
    for (int face = 0; face < 3; ++face)
        if (w->Faces[face] == GTK_WIDGET(button)) w->Form.Face = static_cast<TFaceKind>(face);
    w->Changed();
}

void OnBoxToggled(GtkCheckButton* button, gpointer data) {
    auto* w = static_cast<TSettingsWindow*>(data);
    const bool active = gtk_check_button_get_active(button);
    (GTK_WIDGET(button) == w->Date ? w->Form.DisplayDate : w->Form.DisplaySeconds) = active;
    w->Changed();
}

void OnSliderMoved(GtkRange* range, gpointer data) {
    auto* w = static_cast<TSettingsWindow*>(data);
    const auto position = static_cast<std::int32_t>(gtk_range_get_value(range) + 0.5);
    (GTK_WIDGET(range) == w->Glow ? w->Form.Glow : w->Form.Afterglow) = position;
    w->Changed();
}

// GtkColorButton and GtkColorChooser are deprecated from GTK 4.10 on, whose
// replacement (GtkColorDialogButton) the GTK 4.8 of Debian 12 does not have.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

void OnColorSet(GtkColorButton* button, gpointer data) {
    auto* w = static_cast<TSettingsWindow*>(data);
    GdkRGBA rgba{};
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(button), &rgba);
    w->Form.Color = ColorOf(rgba);
    w->Changed();
}

G_GNUC_END_IGNORE_DEPRECATIONS

void OnOk(GtkButton*, gpointer data) {
    auto* w = static_cast<TSettingsWindow*>(data);
    SaveChangedSettings(w->Store, w->Stored, SettingsOf(w->Form));
    gtk_window_destroy(GTK_WINDOW(w->Window));
}

void OnCancel(GtkButton*, gpointer data) { gtk_window_destroy(GTK_WINDOW(static_cast<TSettingsWindow*>(data)->Window)); }

void OnDestroy(GtkWidget*, gpointer data) { static_cast<TSettingsWindow*>(data)->Open = false; }

// A frame whose mnemonic label moves the focus to target.
GtkWidget* Group(const char* mnemonic, GtkWidget* content, GtkWidget* target) {
    GtkWidget* label = gtk_label_new_with_mnemonic(mnemonic);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), target);
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_label_widget(GTK_FRAME(frame), label);
    gtk_widget_set_margin_start(content, Spacing);
    gtk_widget_set_margin_end(content, Spacing);
    gtk_widget_set_margin_bottom(content, Spacing);
    gtk_frame_set_child(GTK_FRAME(frame), content);
    return frame;
}

GtkWidget* FaceGroup(TSettingsWindow& w) {
    static constexpr const char* Labels[] = {"_Analog", "_Seven segment digital", "_Text digital"};
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    for (int face = 0; face < 3; ++face) {
        w.Faces[face] = gtk_check_button_new_with_mnemonic(Labels[face]);
        if (face > 0) gtk_check_button_set_group(GTK_CHECK_BUTTON(w.Faces[face]), GTK_CHECK_BUTTON(w.Faces[0]));
        gtk_check_button_set_active(GTK_CHECK_BUTTON(w.Faces[face]), static_cast<int>(w.Form.Face) == face);
        g_signal_connect(w.Faces[face], "toggled", G_CALLBACK(OnFaceToggled), &w);
        gtk_box_append(GTK_BOX(box), w.Faces[face]);
    }
    const auto addBox = [&](GtkWidget*& button, const char* label, bool active) {
        button = gtk_check_button_new_with_mnemonic(label);
        gtk_check_button_set_active(GTK_CHECK_BUTTON(button), active);
        g_signal_connect(button, "toggled", G_CALLBACK(OnBoxToggled), &w);
        gtk_box_append(GTK_BOX(box), button);
    };
    gtk_box_append(GTK_BOX(box), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
    addBox(w.Seconds, "Display s_econds", w.Form.DisplaySeconds);
    addBox(w.Date, "Display _date", w.Form.DisplayDate);
    return Group("Clock face _kind", box, w.Faces[static_cast<int>(w.Form.Face)]);
}

// A 0..SliderMax slider with the words at its two ends below it.
GtkWidget* SliderGroup(TSettingsWindow& w, GtkWidget*& slider, const char* mnemonic, std::int32_t position,
                       const char* low, const char* high) {
    slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, SliderMax, 1);
    gtk_range_set_increments(GTK_RANGE(slider), 1, 10);
    gtk_range_set_value(GTK_RANGE(slider), position);
    gtk_scale_set_draw_value(GTK_SCALE(slider), TRUE);
    gtk_scale_set_value_pos(GTK_SCALE(slider), GTK_POS_RIGHT);
    gtk_widget_set_size_request(slider, 180, -1);
    g_signal_connect(slider, "value-changed", G_CALLBACK(OnSliderMoved), &w);
    GtkWidget* ends = gtk_center_box_new();
    gtk_center_box_set_start_widget(GTK_CENTER_BOX(ends), gtk_label_new(low));
    gtk_center_box_set_end_widget(GTK_CENTER_BOX(ends), gtk_label_new(high));
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(box), slider);
    gtk_box_append(GTK_BOX(box), ends);
    return Group(mnemonic, box, slider);
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // the colour button, as above

GtkWidget* ColorRow(TSettingsWindow& w) {
    const GdkRGBA rgba = RgbaOf(w.Form.Color);
    w.Color = gtk_color_button_new_with_rgba(&rgba);
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(w.Color), FALSE);
    gtk_color_button_set_title(GTK_COLOR_BUTTON(w.Color), "Clock colour");
    g_signal_connect(w.Color, "color-set", G_CALLBACK(OnColorSet), &w);
    GtkWidget* label = gtk_label_new_with_mnemonic("Co_lor:");
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), w.Color);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, Spacing);
    gtk_box_append(GTK_BOX(row), label);
    gtk_box_append(GTK_BOX(row), w.Color);
    return row;
}

G_GNUC_END_IGNORE_DEPRECATIONS

GtkWidget* Buttons(TSettingsWindow& w) {
    GtkWidget* ok = gtk_button_new_with_mnemonic("_OK");
    GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
    g_signal_connect(ok, "clicked", G_CALLBACK(OnOk), &w);
    g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), &w);
    gtk_window_set_default_widget(GTK_WINDOW(w.Window), ok);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, Spacing);
    gtk_box_append(GTK_BOX(box), ok);
    gtk_box_append(GTK_BOX(box), cancel);
    return box;
}

// Esc cancels, as the close button does.
void AddEscape(GtkWidget* window) {
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                         gtk_named_action_new("window.close")));
    gtk_widget_add_controller(window, keys);
}

void Build(TSettingsWindow& w) {
    w.Window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(w.Window), "Lumenface Settings");
    gtk_window_set_resizable(GTK_WINDOW(w.Window), FALSE);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), Spacing);
    gtk_grid_set_column_spacing(GTK_GRID(grid), Spacing);
    for (auto margin : {gtk_widget_set_margin_start, gtk_widget_set_margin_end, gtk_widget_set_margin_top,
                        gtk_widget_set_margin_bottom})
        margin(grid, 2 * Spacing);
    gtk_grid_attach(GTK_GRID(grid), FaceGroup(w), 0, 0, 1, 2);
    gtk_grid_attach(GTK_GRID(grid), SliderGroup(w, w.Glow, "_Glow", w.Form.Glow, "None", "Strong"), 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), SliderGroup(w, w.Afterglow, "Afterglo_w", w.Form.Afterglow, "None", "Long"), 1,
                    1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), Buttons(w), 2, 0, 1, 2);
    gtk_grid_attach(GTK_GRID(grid), ColorRow(w), 0, 2, 3, 1);
    gtk_grid_attach(GTK_GRID(grid), w.Preview.Widget(), 0, 3, 3, 1);
    gtk_window_set_child(GTK_WINDOW(w.Window), grid);
    AddEscape(w.Window);
    g_signal_connect(w.Window, "destroy", G_CALLBACK(OnDestroy), &w);
}

}  // namespace

int RunSettingsWindow(TSettingsStore& store) {
    // The window's class, as the desktop entry and the other windows name it.
    g_set_prgname("lumenface");
    g_set_application_name("Lumenface");
    if (!gtk_init_check()) {
        std::fputs("lumenface: --settings: cannot open a display for the settings window\n", stderr);
        return 1;
    }
    TClockSettings stored{};
    LoadSettings(store, stored);
    TSettingsWindow window(store, stored);
    Build(window);
    gtk_window_present(GTK_WINDOW(window.Window));
    while (window.Open) g_main_context_iteration(nullptr, TRUE);
    return 0;
}

}  // namespace lumenface
