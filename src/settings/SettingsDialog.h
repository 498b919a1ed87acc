// The "Settings" dialog (template 101), shown for "/c:" owned by the given window.
#pragma once

#include <windows.h>

namespace lumenface {

// Runs the dialog modally; 0 however it closes (the platform's failure value
// when it cannot be shown).
INT_PTR RunSettingsDialog(HWND owner);

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace lumenface
