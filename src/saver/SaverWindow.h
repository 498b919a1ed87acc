// The saver window: full screen over every monitor, or the preview inside
// ParentWindow; the 200 ms frame timer, the input rules and the end of the run.
#pragma once

#include <windows.h>

#include <memory>

#include "Canvas.h"
#include "Renderer.h"
#include "Types.h"

namespace lumenface {

// Process-wide state of the run.
extern HWND SaverWindow;
extern TRect WindowRect;   // screen coordinates (full screen) or the parent's (preview)
extern TRect ScreenRect;   // the primary screen, or the parent's size at (0, 0)
extern TRect ClockRect;    // ScreenRect in client coordinates: the renderer's Bounds
extern std::unique_ptr<TClockBitmapRenderer> Renderer;  // none until start-up made one
extern HCURSOR InvisibleCursor;  // loaded in smSaver only
extern TPoint CursorAnchor;      // where mouse movement is measured from
extern DWORD StartTick;          // the grace period counts from here
extern bool ClosingGuard;        // set while RequestClose runs

// The whole run in smSaver and smPreview; returns when the window is gone and
// everything is put back. An error during start-up still puts everything back
// and then leaves the run. A preview parent that names no window, or whose
// client area is empty, ends the run at once.
void RunSaverWindow();
// The same with the frame buffers made by the given factory.
void RunSaverWindow(TCanvasFactory& canvases);

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Ends the run on user input: see the close rules in SaverRules.h.
void RequestClose();

// The WM_PAINT handler: wParam is a DC to paint into, or 0 to use BeginPaint.
void PaintClock(HWND window, WPARAM wParam);

}  // namespace lumenface
