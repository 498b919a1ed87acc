// The saver window's tests' fixtures: a real window of the saver's class,
// a probe renderer in place of the clock's, the debug log captured and the
// message queue drained between tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "GdiCanvas.h"
#include "OSError.h"
#include "SaverRules.h"
#include "SaverWindow.h"
#include "Startup.h"
#include "Win32Locale.h"
#include "uOdsf.h"

namespace lumenface::test {

inline constexpr wchar_t SaverClassName[] = L"WindowsScreenSaverClass";

// The debug log's lines, captured while a test runs.
inline std::vector<std::wstring> LogLines;
inline void CaptureLog(const wchar_t* line) { LogLines.emplace_back(line); }

// What a test renderer does in Paint.
enum class TPaintBehaviour { Record, ThrowOSError, ThrowOther };

// A clock renderer whose Paint records the target or raises.
class TProbeRenderer : public TClockBitmapRenderer {
public:
    using TClockBitmapRenderer::TClockBitmapRenderer;
    void Paint(TCopyTarget dc) override {
        Targets.push_back(dc);
        if (Behaviour == TPaintBehaviour::ThrowOSError) throw EOSError(5, "Access is denied.");
        if (Behaviour == TPaintBehaviour::ThrowOther) throw 42;
    }
    TPaintBehaviour Behaviour = TPaintBehaviour::Record;
    std::vector<TCopyTarget> Targets;
};

inline bool TakeMessage(HWND window, UINT message, MSG* out = nullptr) {
    MSG m;
    const bool found = PeekMessageW(&m, window, message, message, PM_REMOVE) != 0;
    if (found && out != nullptr) *out = m;
    return found;
}

// Discards what is queued. WM_PAINT keeps coming while a window is invalid or
// has an internal paint pending (which ValidateRect alone does not clear), so
// it is answered by validating both instead.
inline void DrainQueue() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_PAINT)
            RedrawWindow(m.hwnd, nullptr, nullptr, RDW_VALIDATE | RDW_NOINTERNALPAINT);
}

inline void EnsureSaverClass() {
    WNDCLASSW wc{};
    if (GetClassInfoW(GetModuleHandleW(nullptr), SaverClassName, &wc)) return;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = SaverWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = SaverClassName;
    ASSERT_NE(RegisterClassW(&wc), 0);
}

// A 200 x 150 window of the saver's class with the clock at (40, 30, 140, 110).
class SaverWindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureSaverClass();
        DrainQueue();
        SaverMode = smSaver;
        ParentWindow = nullptr;
        WindowRect = {0, 0, 200, 150};
        ScreenRect = {0, 0, 100, 80};
        ClockRect = {40, 30, 140, 110};
        CursorAnchor = {0, 0};
        StartTick = GetTickCount();
        ClosingGuard = false;
        Window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, SaverClassName, L"abc", WS_POPUP, 0, 0, 200,
                                 150, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(Window, nullptr);
        // Visible, so that it can be invalid; not activated, because Wine
        // with no window manager waits 2 s to destroy an activated window.
        ShowWindow(Window, SW_SHOWNOACTIVATE);
        SaverWindow = Window;
        LogLines.clear();
        SetDebugSink(CaptureLog);
    }

    void TearDown() override {
        SetDebugSink(nullptr);
        Renderer.reset();
        if (IsWindow(Window)) DestroyWindow(Window);
        SaverWindow = nullptr;
        InvisibleCursor = nullptr;
        DrainQueue();
        MSG m;
        PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(Window, message, wParam, lParam);
    }

    TProbeRenderer& InstallProbe() {
        auto probe = std::make_unique<TProbeRenderer>(ClockRect, TRenderServices{Canvases, Locale, Clock});
        TProbeRenderer& ref = *probe;
        Renderer = std::move(probe);
        return ref;
    }

    // Makes the current message's cursor position known: a posted message
    // records the cursor where it is now.
    TPoint CurrentMessagePos() {
        PostMessageW(Window, WM_NULL, 0, 0);
        MSG m;
        PeekMessageW(&m, Window, WM_NULL, WM_NULL, PM_REMOVE);
        const DWORD pos = GetMessagePos();
        return {static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
    }

    HWND Window = nullptr;
    TGdiCanvasFactory Canvases;
    TWin32Locale Locale;
    TFixedClock Clock{TSystemTime{2026, 12, 2, 22, 10, 8, 30, 0}};
};

}  // namespace lumenface::test
