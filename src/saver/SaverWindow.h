// The saver window: full screen over every monitor, or the preview inside
// ParentWindow; the 200 ms frame timer, the input rules and the end of the run.
#pragma once

#include <windows.h>

namespace lumenface {

extern HWND SaverWindow;

// The whole run in smSaver and smPreview; returns when the window is gone and
// everything is put back.
void RunSaverWindow();

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace lumenface
