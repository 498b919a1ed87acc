// What a settings window shows of the stored settings, and the record its OK
// stores: one set of rules for every window that edits them.
#pragma once

#include <cstdint>

#include "Settings.h"
#include "Types.h"

namespace lumenface {

// The glow and afterglow sliders run from 0 to this.
constexpr std::int32_t SliderMax = 100;

// The controls' states: one face chosen, two boxes, two slider positions and
// the colour of the swatch.
struct TSettingsForm {
    TFaceKind Face;
    bool DisplayDate;
    bool DisplaySeconds;
    std::int32_t Glow;       // 0..SliderMax
    std::int32_t Afterglow;  // 0..SliderMax
    COLORREF Color;          // as stored until the chooser gives another
    friend bool operator==(const TSettingsForm&, const TSettingsForm&) = default;
};

// A slider position for a stored value: the nearest end of 0..SliderMax.
constexpr std::int32_t SliderPosition(std::int32_t stored) {
    return stored < 0 ? 0 : stored > SliderMax ? SliderMax : stored;
}

// The controls for stored settings: a FaceKind outside the three faces shows
// the analog face and a glow or afterglow outside the sliders' range the
// nearest end, as the face factory draws them.
TSettingsForm FormOf(const TClockSettings& stored);

// The record the controls stand for: what OK stores, and what a preview
// draws.
TClockSettings SettingsOf(const TSettingsForm& form);

}  // namespace lumenface
