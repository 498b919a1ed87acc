/*
 * Converts between the stored record and the controls of a settings window.
 */
#include "SettingsForm.h"

namespace lumenface {

TSettingsForm FormOf(const TClockSettings& stored) {
    return TSettingsForm{FaceKindOf(stored.FaceKind), stored.DisplayDate,          stored.DisplaySeconds,
                         SliderPosition(stored.Glow), SliderPosition(stored.Afterglow), stored.Color};
}

// After FormOf the round trip may change values: a stored FaceKind of 7 and Glow of 150 come back
// as 0 and 100.
TClockSettings SettingsOf(const TSettingsForm& form) {
    return TClockSettings{StoredFaceKind(form.Face), form.DisplayDate, form.DisplaySeconds,
                          form.Glow,                 form.Afterglow,   form.Color};
}

}  // namespace lumenface
