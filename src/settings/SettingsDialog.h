// The "Settings" dialog (template 101), shown for "/c:" owned by the given window.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <functional>

#include "Settings.h"

namespace lumenface {

// Runs the dialog modally; 0 however it closes (the platform's failure value
// when it cannot be shown).
INT_PTR RunSettingsDialog(HWND owner);

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// What the dialog reaches outside itself. The defaults (null, empty) are the
// real ones: the registry key of the settings and the system's colour chooser.
// Tests replace them so that they need neither the user's registry nor a person.
struct TSettingsDialogSeams {
    TSettingsStore* Store = nullptr;                    // null: TRegistryStore()
    std::function<BOOL(CHOOSECOLORW&)> ChooseColor;     // empty: ChooseColorW
};
TSettingsDialogSeams& SettingsDialogSeams();

}  // namespace lumenface
