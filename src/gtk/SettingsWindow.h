// `lumenface --settings`: a GTK window with the six settings of the clock
// (face, date, seconds, glow, afterglow, colour) and a live preview. OK
// stores the values that were changed (SaveChangedSettings); Cancel, Esc and
// the close button store nothing.
#pragma once

#include "Settings.h"

namespace lumenface {

// Runs the window until it closes: 0, or 1 with a message on standard error
// when there is no display to show it on.
int RunSettingsWindow(TSettingsStore& store);

}  // namespace lumenface
