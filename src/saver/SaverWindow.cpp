// The saver run, from start to clean-up:
//
//   RunSaverWindow
//     remember foreground -> geometry -> class -> window -> cursor -> timer
//     -> settings -> renderer -> anchor and start tick -> SPI on
//     -> message loop ------------------------------+
//          SaverWindowProc (every error caught)     |
//            WM_TIMER  -> invalidate ClockRect      |
//                         (preview: parent gone -> DestroyWindow;
//                          a thread timer checks the same when the
//                          window went with a killed parent)
//            WM_DISPLAYCHANGE -> geometry, window,  |
//                         new renderer              |
//            WM_PAINT  -> PaintClock -> Paint       |
//            input     -> RequestClose -> WM_CLOSE  |
//            WM_CLOSE  -> DestroyWindow             |
//            WM_DESTROY-> KillTimer, quit ----------+
//     end of run (also after a start-up error): cursor, foreground,
//     renderer, SPI off
#include "SaverWindow.h"

#include <exception>
#include <optional>

#include "FaceFactory.h"
#include "GdiCanvas.h"
#include "Handles.h"
#include "OSErrorWin.h"
#include "PasswordHooks.h"
#include "RegistryStore.h"
#include "SaverRules.h"
#include "Settings.h"
#include "Startup.h"
#include "Win32Clock.h"
#include "Win32Locale.h"
#include "resource.h"
#include "uOdsf.h"

namespace lumenface {

HWND SaverWindow = nullptr;
TRect WindowRect{};
TRect ScreenRect{};
TRect ClockRect{};
std::unique_ptr<TClockBitmapRenderer> Renderer;
HCURSOR InvisibleCursor = nullptr;
TPoint CursorAnchor{};
DWORD StartTick = 0;
bool ClosingGuard = false;

namespace {

const wchar_t SaverClassName[] = L"WindowsScreenSaverClass";
constexpr UINT SaverClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;  // 0x80B
constexpr DWORD SaverExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;                       // 0x88

RECT ToRECT(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

TPoint CurrentCursorPos() {
    POINT p{};
    if (!GetCursorPos(&p)) return CursorAnchor;  // no cursor (e.g. a locked desktop): keep the anchor
    return {p.x, p.y};
}

// What the run makes its renderer from, kept in the saver window's user
// data for the renderer it makes again when the display changes.
struct TRendererSource {
    TRenderServices Services;
    TClockSettings Settings;
};

// Sets WindowRect, ScreenRect and ClockRect. False when the preview parent
// names no window or its client area is empty, so there is nothing to draw
// into.
bool WorkOutGeometry() {
    TSaverGeometry geometry;
    if (ParentWindow != nullptr) {
        // The client area, so that a parent with a frame does not clip the
        // clock; the preview window Windows supplies has none.
        RECT parent{};
        if (!IsWindow(ParentWindow) || !GetClientRect(ParentWindow, &parent)) return false;
        if (parent.right <= parent.left || parent.bottom <= parent.top) return false;
        geometry = PreviewGeometry({parent.left, parent.top, parent.right, parent.bottom});
    } else {
        geometry = FullScreenGeometry({GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                       GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                                       GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    }
    WindowRect = geometry.WindowRect;
    ScreenRect = geometry.ScreenRect;
    ClockRect = geometry.ClockRect;
    return true;
}

void RegisterSaverClass() {
    WNDCLASSW wc{};
    wc.style = SaverClassStyle;
    wc.lpfnWndProc = SaverWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = SaverClassName;
    // Registered once per process; a second run in the same process finds it.
    if (RegisterClassW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) RaiseLastOSError();
}

// False when the preview parent went away before the window could be made.
bool CreateSaverWindow() {
    const DWORD style = WS_VISIBLE | (ParentWindow != nullptr ? WS_CHILD : WS_POPUP);
    SaverWindow = CreateWindowExW(SaverExStyle, SaverClassName, L"", style, WindowRect.Left, WindowRect.Top,
                                  WindowRect.Width(), WindowRect.Height(), ParentWindow, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (SaverWindow != nullptr) return true;
    if (ParentWindow != nullptr && !IsWindow(ParentWindow)) return false;
    RaiseLastOSError();
}

void LoadInvisibleCursor() {
    // LoadImage without LR_SHARED gives a cursor of our own, which the end of
    // the run may destroy; a missing resource leaves the system cursor.
    InvisibleCursor = static_cast<HCURSOR>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_INVISIBLE), IMAGE_CURSOR, 0, 0, 0));
}

// A preview with a parent ends when the parent goes. One whose handle was 0
// (missing or not a number) is a full-screen pop-up with no parent to watch.
bool WatchesParent() { return SaverMode == smPreview && ParentWindow != nullptr; }

// Ends a preview whose parent is gone: as the parent's destruction does,
// through WM_DESTROY, or at once when the window went with the parent.
void EndPreview() {
    if (IsWindow(SaverWindow)) DestroyWindow(SaverWindow);
    else PostQuitMessage(0);
}

void RunMessageLoop() {
    // Killing the parent's process destroys the parent and, with it, the
    // preview window and its frame timer, and no message says so: a thread
    // timer of the preview's own checks on each tick that both are there.
    const UINT_PTR watch = WatchesParent() ? SetTimer(nullptr, 0, FramePeriodMs, nullptr) : 0;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (watch != 0 && message.hwnd == nullptr && message.message == WM_TIMER && message.wParam == watch) {
            if (!IsWindow(ParentWindow) || !IsWindow(SaverWindow)) EndPreview();
            continue;
        }
        // No TranslateMessage: the saver wants no character messages.
        DispatchMessageW(&message);
    }
    if (watch != 0) KillTimer(nullptr, watch);
}

// The end-of-run steps, on every way out of the run.
class TEndOfRun {
public:
    explicit TEndOfRun(HWND previousForeground) : PreviousForeground(previousForeground) {}
    ~TEndOfRun() {
        // Only after a start-up error is the window still there: nothing
        // would ever end it.
        if (SaverWindow != nullptr && IsWindow(SaverWindow)) DestroyWindow(SaverWindow);
        SaverWindow = nullptr;
        if (InvisibleCursor != nullptr) DestroyCursor(InvisibleCursor);
        InvisibleCursor = nullptr;
        if (PreviousForeground != nullptr) SetForegroundWindow(PreviousForeground);
        Renderer.reset();
        SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    }
    TEndOfRun(const TEndOfRun&) = delete;
    TEndOfRun& operator=(const TEndOfRun&) = delete;

private:
    HWND PreviousForeground;
};

// RequestClose's view of the platform.
class TWindowCloseHost : public TCloseHost {
public:
    std::uint32_t TickCount() override { return GetTickCount(); }
    TPoint CursorPos() override { return CurrentCursorPos(); }
    bool VerifySaverPassword() override { return lumenface::VerifySaverPassword(); }
    void PostClose() override { PostMessageW(SaverWindow, WM_CLOSE, 0, 0); }
};

// Message handlers.

void OnDestroy(HWND window) {
    KillTimer(window, FrameTimerId);
    PostQuitMessage(0);
}

void ShowInvisibleCursor() {
    if (InvisibleCursor != nullptr) SetCursor(InvisibleCursor);
}

void InvalidateClock() {
    const RECT clock = ToRECT(ClockRect);
    RedrawWindow(SaverWindow, &clock, nullptr, RDW_INVALIDATE | RDW_NOERASE);
}

// A preview whose parent's process was killed gets no WM_DESTROY from it:
// each frame checks that the parent is still there.
void OnFrameTick() {
    if (WatchesParent() && !IsWindow(ParentWindow)) {
        EndPreview();
        return;
    }
    InvalidateClock();
}

// The screen the window was made for changed: cover the new one, draw a
// clock of the new size where the primary screen now lies, and count the
// cursor's movement from where the change left it.
void FollowDisplay() {
    if (!WorkOutGeometry()) return;
    SetWindowPos(SaverWindow, HWND_TOPMOST, WindowRect.Left, WindowRect.Top, WindowRect.Width(),
                 WindowRect.Height(), SWP_NOACTIVATE);
    // The cursor the change moved: movement counts from where it is now.
    CursorAnchor = CurrentCursorPos();
    const auto* source =
        reinterpret_cast<const TRendererSource*>(GetWindowLongPtrW(SaverWindow, GWLP_USERDATA));
    if (source != nullptr) {
        Renderer.reset();  // the old frame buffer goes before the new one is made
        Renderer = CreateClockRenderer(source->Settings, ClockRect, source->Services);
    }
    RedrawWindow(SaverWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void CloseIfMovedFar() {
    // The cursor position recorded with this message, not its lParam.
    if (CursorMovedFar(GetMessagePos(), CursorAnchor)) RequestClose();
}

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const TMessageDecision decision = DecideMessage(message, wParam, SaverMode);
    switch (decision.Action) {
        case TSaverAction::Default: return DefWindowProcW(window, message, wParam, lParam);
        case TSaverAction::None: break;
        case TSaverAction::EndLoop: OnDestroy(window); break;
        case TSaverAction::ShowCursor: ShowInvisibleCursor(); break;
        case TSaverAction::PaintClock: PaintClock(window, wParam); break;
        case TSaverAction::DestroyWindow: DestroyWindow(SaverWindow); break;
        case TSaverAction::RequestClose: RequestClose(); break;
        case TSaverAction::FrameTick: OnFrameTick(); break;
        case TSaverAction::FollowDisplay: FollowDisplay(); break;
        case TSaverAction::CloseIfMovedFar: CloseIfMovedFar(); break;
    }
    return decision.Result;
}

}  // namespace

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing may leave through the system's frames; the failed frame is
    // simply missing. Every action that can raise answers 0.
    try {
        return HandleMessage(window, message, wParam, lParam);
    } catch (const std::exception& e) {
        DebugOutFmt("Exception in WndProc: %s", e.what());
    } catch (...) {
        DebugOutFmt("Exception in WndProc: %s", "unknown error");
    }
    return 0;
}

void RequestClose() {
    TWindowCloseHost host;
    RequestClose(SaverMode, host, CursorAnchor, StartTick, ClosingGuard);
}

void PaintClock(HWND window, WPARAM wParam) {
    std::optional<TPaintGuard> paint;  // EndPaint on every way out
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (dc == nullptr) {
        paint.emplace(window);
        dc = *paint;
    }
    if (Renderer) Renderer->Paint(dc);
    // Only what lies outside the clock turns black.
    ExcludeClipRect(dc, ClockRect.Left, ClockRect.Top, ClockRect.Right, ClockRect.Bottom);
    const RECT whole{0, 0, WindowRect.Width(), WindowRect.Height()};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void RunSaverWindow() {
    TGdiCanvasFactory canvases;
    RunSaverWindow(canvases);
}

void RunSaverWindow(TCanvasFactory& canvases) {
    TRegistryStore store;
    TWin32Locale locale;
    TWin32Clock clock;

    const TEndOfRun endOfRun(GetForegroundWindow());
    if (!WorkOutGeometry()) return;  // nothing to draw into: end at once
    RegisterSaverClass();
    if (!CreateSaverWindow()) return;
    if (SaverMode == smSaver) LoadInvisibleCursor();
    SetTimer(SaverWindow, FrameTimerId, FramePeriodMs, nullptr);

    TRendererSource source{{canvases, locale, clock}, {}};
    LoadSettings(store, source.Settings);
    Renderer = CreateClockRenderer(source.Settings, ClockRect, source.Services);
    SetWindowLongPtrW(SaverWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&source));

    CursorAnchor = CurrentCursorPos();
    StartTick = GetTickCount();

    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
    RunMessageLoop();
}

}  // namespace lumenface
