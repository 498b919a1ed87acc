// Windows helper of the end-to-end tests. Prints "key=value" lines.
//
//   find-saver               the top-level windows of class
//                            "WindowsScreenSaverClass" and the virtual screen
//   preview SCR SCENARIO     makes a parent window, starts "SCR /p HWND" and
//                            plays SCENARIO against the preview:
//     input                  keys, buttons, wheel, movement and SC_SCREENSAVE
//                            (all ignored), then SC_CLOSE (ends it)
//     destroy-parent         destroys the parent window (ends it)
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

const wchar_t SaverClass[] = L"WindowsScreenSaverClass";
constexpr int PreviewWidth = 152;
constexpr int PreviewHeight = 112;

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void PrintRect(const char* key, const RECT& r) { Print("%s=%ld,%ld,%ld,%ld\n", key, r.left, r.top, r.right, r.bottom); }

BOOL CALLBACK ReportSaverWindow(HWND window, LPARAM count) {
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) == 0 || std::wstring(name) != SaverClass) return TRUE;
    RECT r{};
    GetWindowRect(window, &r);
    const int n = ++*reinterpret_cast<int*>(count);
    Print("window%d.style=%08lx\n", n, static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)));
    Print("window%d.exstyle=%08lx\n", n, static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)));
    Print("window%d.visible=%d\n", n, IsWindowVisible(window) ? 1 : 0);
    PrintRect(("window" + std::to_string(n) + ".rect").c_str(), r);
    return TRUE;
}

int FindSaver() {
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    PrintRect("screen", screen);
    int count = 0;
    EnumWindows(ReportSaverWindow, reinterpret_cast<LPARAM>(&count));
    Print("count=%d\n", count);
    return 0;
}

// Pumps this thread's messages for the given time, or until the process ends.
bool PumpUntilExit(HANDLE process, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return false;
        const DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, milliseconds - elapsed, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) return true;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
}

void ReportExit(HANDLE process, DWORD waitMs) {
    if (!PumpUntilExit(process, waitMs)) {
        Print("exit=timeout\n");
        TerminateProcess(process, 99);
        return;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    Print("exit=%lu\n", static_cast<unsigned long>(code));
}

HWND MakeParent() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"LumenfacePreviewParent";
    RegisterClassW(&wc);
    // A framed parent: the preview must fill its client area, not its frame.
    RECT frame{0, 0, PreviewWidth, PreviewHeight};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN;
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    return CreateWindowExW(0, wc.lpszClassName, L"Preview parent", style, 40, 40, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, nullptr);
}

int Preview(const std::wstring& scr, const std::wstring& scenario) {
    const HWND parent = MakeParent();
    if (parent == nullptr) {
        Print("error=no parent window\n");
        return 2;
    }
    RECT client{};
    GetClientRect(parent, &client);
    PrintRect("parent.client", client);

    std::wstring commandLine = L"\"" + scr + L"\" /p " + std::to_wstring(reinterpret_cast<UINT_PTR>(parent));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(scr.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        Print("error=CreateProcess failed %lu\n", static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    CloseHandle(info.hThread);

    HWND child = nullptr;
    for (int i = 0; i < 300 && child == nullptr; ++i) {
        if (PumpUntilExit(info.hProcess, 50)) break;
        child = FindWindowExW(parent, nullptr, SaverClass, nullptr);
    }
    if (child == nullptr) {
        Print("child=none\n");
        ReportExit(info.hProcess, 5000);
        return 0;
    }
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    Print("child=found\n");
    PrintRect("child.rect", r);
    Print("child.style=%08lx\n", static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)));
    Print("child.exstyle=%08lx\n", static_cast<unsigned long>(GetWindowLongW(child, GWL_EXSTYLE)));
    Print("child.parent_is_ours=%d\n", GetParent(child) == parent ? 1 : 0);
    PumpUntilExit(info.hProcess, 300);  // let the run reach its message loop

    if (scenario == L"input") {
        // What ends the full-screen saver; the preview must ignore all of it.
        PostMessageW(child, WM_KEYDOWN, VK_SPACE, 0x00390001);
        PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        PostMessageW(child, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
        PostMessageW(child, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(10, 10));
        PostMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(10, 10));
        POINT p{};
        GetCursorPos(&p);
        SetCursorPos(p.x + 200, p.y + 150);
        PostMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
        PostMessageW(child, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
        const bool ended = PumpUntilExit(info.hProcess, 1500);
        Print("running_after_input=%d\n", ended ? 0 : 1);
        Print("child_after_input=%d\n", IsWindow(child) ? 1 : 0);
        PostMessageW(child, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (scenario == L"destroy-parent") {
        DestroyWindow(parent);
    } else {
        Print("error=unknown scenario\n");
        TerminateProcess(info.hProcess, 98);
    }
    ReportExit(info.hProcess, 10000);
    CloseHandle(info.hProcess);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"find-saver") return FindSaver();
    if (command == L"preview" && argc > 3) return Preview(argv[2], argv[3]);
    Print("error=usage: find-saver | preview SCR input|destroy-parent\n");
    return 2;
}
