// Windows helper of the end-to-end tests. Prints "key=value" lines.
//
//   find-saver               the top-level windows of class
//                            "WindowsScreenSaverClass" and the virtual
//                            screen; whether each answers a message (its
//                            thread is in its message loop), and its style
//                            read after that, once the window is shown
//   find-dialog CAPTION      whether a top-level dialog with the caption is
//                            visible and answers a message
//   preview SCR SCENARIO     makes a parent window, starts "SCR /p HWND" and
//                            plays SCENARIO against the preview:
//     input                  keys, buttons, wheel, movement and SC_SCREENSAVE
//                            (all ignored), then SC_CLOSE (ends it)
//     destroy-parent         destroys the parent window (ends it)
//   owner SCR                makes a top-level owner window, starts
//                            "SCR /c:HWND" with its handle and works the
//                            Settings dialog as a user would: "&Text
//                            digital", date on, seconds off, glow 70,
//                            afterglow 35, colour 255,128,0 through the
//                            colour chooser, then OK
//   version FILE             FILE's version resource: the fixed file and
//                            product versions and the ProductVersion string
//   preview-empty-parent SCR starts "SCR /p HWND" in a parent whose client
//                            area is 0 x 0 (it ends at once)
//   preview-killed-parent SCR
//                            a second helper process makes the parent and
//                            starts the preview; that process is killed
//                            (the preview ends by itself)
//   display-mode W H         sets the primary display to W x H (a mode the
//                            X screen offers) and prints the result
//   close-saver              sends SC_CLOSE to every window of class
//                            "WindowsScreenSaverClass" and prints how many
//   wizard CAPTION LINE      starts the command line and walks the setup
//                            wizard with that caption page by page
//                            (WizardWalk.h)
#include <windows.h>
#include <commctrl.h>
#include <colordlg.h>

#include <cstdarg>
#include <cwchar>
#include <cstdio>
#include <string>

#include "WindowSearch.h"
#include "WizardWalk.h"

namespace {

using lumenface::e2e::ClassOf;
using lumenface::e2e::FindTopLevel;
using lumenface::e2e::ProcessOf;
using lumenface::e2e::TextOf;

const wchar_t SaverClass[] = L"WindowsScreenSaverClass";
constexpr int PreviewWidth = 152;
constexpr int PreviewHeight = 112;
// Generous bounds for a busy machine: every wait ends as soon as what it
// waits for has happened.
constexpr DWORD StartWaitMs = 60000;
constexpr DWORD ExitWaitMs = 60000;

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void PrintRect(const char* key, const RECT& r) { Print("%s=%ld,%ld,%ld,%ld\n", key, r.left, r.top, r.right, r.bottom); }

// Whether the window's thread takes a message within the time: it is in a
// message loop, past the start-up work before it.
bool Answers(HWND window, UINT milliseconds) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, milliseconds, &result) != 0;
}

bool IsSaverWindow(HWND window) { return ClassOf(window) == SaverClass; }

BOOL CALLBACK ReportSaverWindow(HWND window, LPARAM count) {
    if (!IsSaverWindow(window)) return TRUE;
    const int n = ++*reinterpret_cast<int*>(count);
    Print("window%d.responding=%d\n", n, Answers(window, 2000) ? 1 : 0);
    RECT r{};
    GetWindowRect(window, &r);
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

// Starts SCR with the given switch text; the thread handle is closed at once.
bool StartSaver(const std::wstring& scr, const std::wstring& switches, PROCESS_INFORMATION& info) {
    std::wstring commandLine = L"\"" + scr + L"\"" + switches;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(scr.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        Print("error=CreateProcess failed %lu\n", static_cast<unsigned long>(GetLastError()));
        return false;
    }
    CloseHandle(info.hThread);
    return true;
}

// The preview's window in the parent once it is shown and its run has reached
// the message loop; null when the saver ends first or the wait runs out. A
// window is found while it is still being created, before it is shown.
HWND WaitForPreview(HANDLE process, HWND parent) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < StartWaitMs) {
        const HWND child = FindWindowExW(parent, nullptr, SaverClass, nullptr);
        // Answers pumps this thread's sent messages while it waits: the
        // child's creation sends to the parent.
        if (child != nullptr && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0 && Answers(child, 1000))
            return child;
        if (PumpUntilExit(process, 50)) return nullptr;
    }
    return nullptr;
}

// A top-level window of a white class of the name that does nothing of its own.
HWND MakePlainWindow(const wchar_t* className, const wchar_t* title, DWORD style, const RECT& at) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, title, style, at.left, at.top, at.right - at.left, at.bottom - at.top,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

HWND MakeParent() {
    // A framed parent: the preview must fill its client area, not its frame.
    RECT frame{0, 0, PreviewWidth, PreviewHeight};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN;
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    OffsetRect(&frame, 40 - frame.left, 40 - frame.top);
    return MakePlainWindow(L"LumenfacePreviewParent", L"Preview parent", style, frame);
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

    PROCESS_INFORMATION info{};
    if (!StartSaver(scr, L" /p " + std::to_wstring(reinterpret_cast<UINT_PTR>(parent)), info)) return 2;

    const HWND child = WaitForPreview(info.hProcess, parent);
    if (child == nullptr) {
        Print("child=none\n");
        ReportExit(info.hProcess, ExitWaitMs);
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
        // Posted messages are taken in order: once WM_SETREDRAW, posted last,
        // has cleared WS_VISIBLE (its default handling), the child has taken
        // everything before it, and whatever it did about it has been done.
        PostMessageW(child, WM_SETREDRAW, FALSE, 0);
        const DWORD start = GetTickCount();
        bool ended = false;
        while (!ended && IsWindow(child) && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0 &&
               GetTickCount() - start < StartWaitMs)
            ended = PumpUntilExit(info.hProcess, 50);
        ended = ended || WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0;
        Print("input_taken=%d\n", IsWindow(child) && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) == 0 ? 1 : 0);
        Print("running_after_input=%d\n", ended ? 0 : 1);
        Print("child_after_input=%d\n", IsWindow(child) ? 1 : 0);
        PostMessageW(child, WM_SETREDRAW, TRUE, 0);
        PostMessageW(child, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (scenario == L"destroy-parent") {
        DestroyWindow(parent);
    } else {
        Print("error=unknown scenario\n");
        TerminateProcess(info.hProcess, 98);
    }
    ReportExit(info.hProcess, ExitWaitMs);
    CloseHandle(info.hProcess);
    return 0;
}

// The first visible top-level dialog with the caption, of the process (any
// process for 0), or null.
HWND FindDialog(DWORD processId, const wchar_t* caption) {
    return FindTopLevel([&](HWND window) {
        return (processId == 0 || ProcessOf(window) == processId) && IsWindowVisible(window) &&
               ClassOf(window) == L"#32770" && TextOf(window) == caption;
    });
}

// Waits (pumping, so that the other process's sent messages reach our
// windows) until the dialog appears and its thread answers messages (its
// modal loop runs, the dialog has opened); null when it does not or the
// process ends.
HWND WaitForDialog(HANDLE process, DWORD processId, const wchar_t* caption) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < StartWaitMs) {
        const HWND found = FindDialog(processId, caption);
        if (found != nullptr && Answers(found, 1000)) return found;
        if (PumpUntilExit(process, 50)) return nullptr;
    }
    return nullptr;
}

// A click on a button of the other process, as the mouse makes it. Posted for
// buttons that open a modal window, which would hold a sent message until it closes.
void Click(HWND dialog, int id, bool post = false) {
    const HWND button = GetDlgItem(dialog, id);
    if (post)
        PostMessageW(button, BM_CLICK, 0, 0);
    else
        SendMessageW(button, BM_CLICK, 0, 0);
}

// Moves a trackbar and tells the dialog, as dragging its thumb does.
void Slide(HWND dialog, int id, int position) {
    const HWND bar = GetDlgItem(dialog, id);
    SendMessageW(bar, TBM_SETPOS, TRUE, position);
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(bar));
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
}

int Checked(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0)); }

void PrintControls(const char* when, HWND dialog) {
    Print("%s.radios=%d%d%d\n", when, Checked(dialog, 1003), Checked(dialog, 1004), Checked(dialog, 1005));
    Print("%s.date=%d\n", when, Checked(dialog, 1008));
    Print("%s.seconds=%d\n", when, Checked(dialog, 1014));
    Print("%s.glow=%d\n", when, static_cast<int>(SendDlgItemMessageW(dialog, 1007, TBM_GETPOS, 0, 0)));
    Print("%s.afterglow=%d\n", when, static_cast<int>(SendDlgItemMessageW(dialog, 1009, TBM_GETPOS, 0, 0)));
    Print("%s.swatch=%06lx\n", when,
          static_cast<unsigned long>(GetWindowLongPtrW(GetDlgItem(dialog, 1010), GWLP_USERDATA)));
}

// Sets the colour chooser's red, green and blue fields and confirms it.
void ChooseColour(HANDLE process, DWORD processId, HWND settings, int red, int green, int blue) {
    Click(settings, 1010, true);
    const HWND chooser = WaitForDialog(process, processId, L"Color");
    if (chooser == nullptr) {
        Print("chooser=none\n");
        return;
    }
    Print("chooser=found\n");
    Print("chooser.owner_is_settings=%d\n", GetWindow(chooser, GW_OWNER) == settings ? 1 : 0);
    const int fields[][2] = {{COLOR_RED, red}, {COLOR_GREEN, green}, {COLOR_BLUE, blue}};
    for (const auto& [id, value] : fields)
        SendDlgItemMessageW(chooser, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::to_wstring(value).c_str()));
    Click(chooser, IDOK, true);
    const DWORD start = GetTickCount();
    while (IsWindow(chooser) && GetTickCount() - start < ExitWaitMs) PumpUntilExit(process, 50);
    Print("chooser.closed=%d\n", IsWindow(chooser) ? 0 : 1);
}

// Any process's dialog with the caption: whether it is shown and answers.
int ReportDialog(const wchar_t* caption) {
    const HWND found = FindDialog(0, caption);
    Print("dialog=%s\n", found != nullptr ? "found" : "none");
    if (found != nullptr) Print("dialog.responding=%d\n", Answers(found, 2000) ? 1 : 0);
    return 0;
}

int Owner(const std::wstring& scr) {
    const HWND owner = MakePlainWindow(L"LumenfaceSettingsOwner", L"Settings owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                       RECT{20, 20, 420, 320});
    if (owner == nullptr) {
        Print("error=no owner window\n");
        return 2;
    }
    PROCESS_INFORMATION info{};
    if (!StartSaver(scr, L" /c:" + std::to_wstring(reinterpret_cast<UINT_PTR>(owner)), info)) return 2;

    const HWND dialog = WaitForDialog(info.hProcess, info.dwProcessId, L"Settings");
    if (dialog == nullptr) {
        Print("dialog=none\n");
        ReportExit(info.hProcess, ExitWaitMs);
        CloseHandle(info.hProcess);
        return 0;
    }
    Print("dialog=found\n");
    Print("dialog.owner_matched=%d\n", GetWindow(dialog, GW_OWNER) == owner ? 1 : 0);
    Print("owner.enabled_while_open=%d\n", IsWindowEnabled(owner) ? 1 : 0);
    PrintControls("opened", dialog);

    Click(dialog, 1005);  // "&Text digital"
    Click(dialog, 1008);  // "Display &date" on
    Click(dialog, 1014);  // "Display s&econds" off
    Slide(dialog, 1007, 70);
    Slide(dialog, 1009, 35);
    ChooseColour(info.hProcess, info.dwProcessId, dialog, 255, 128, 0);
    PrintControls("before_ok", dialog);

    Click(dialog, IDOK, true);
    ReportExit(info.hProcess, ExitWaitMs);
    Print("owner.enabled_after=%d\n", IsWindowEnabled(owner) ? 1 : 0);
    CloseHandle(info.hProcess);
    DestroyWindow(owner);
    return 0;
}

// The version resource of a program, as Explorer's Details tab reads it.
int Version(const wchar_t* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) {
        Print("error=no version resource (%lu)\n", GetLastError());
        return 1;
    }
    std::string data(size, '\0');
    if (!GetFileVersionInfoW(path, 0, size, data.data())) {
        Print("error=GetFileVersionInfo failed (%lu)\n", GetLastError());
        return 1;
    }
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        Print("file=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
              HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        Print("product=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
              HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
    }
    struct TTranslation {
        WORD Language;
        WORD CodePage;
    };
    if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= sizeof(TTranslation)) {
        const auto* translation = static_cast<const TTranslation*>(value);
        wchar_t query[64];
        swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation->Language,
                 translation->CodePage);
        if (VerQueryValueW(data.data(), query, &value, &length) && length > 0)
            Print("ProductVersion=%ls\n", static_cast<const wchar_t*>(value));
    }
    return 0;
}

}  // namespace

// A parent for the preview with nothing inside: its client area is 0 x 0.
int PreviewInEmptyParent(const std::wstring& scr) {
    const HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 40, 40, 0, 0, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    RECT client{};
    GetClientRect(parent, &client);
    PrintRect("parent.client", client);
    PROCESS_INFORMATION info{};
    if (!StartSaver(scr, L" /p " + std::to_wstring(reinterpret_cast<UINT_PTR>(parent)), info)) return 2;
    ReportExit(info.hProcess, ExitWaitMs);
    CloseHandle(info.hProcess);
    DestroyWindow(parent);
    return 0;
}

// The parent's side of preview-killed-parent: makes the parent, starts the
// preview in it and pumps messages until it is killed.
int HostPreviewParent(const std::wstring& scr) {
    const HWND parent = MakeParent();
    PROCESS_INFORMATION info{};
    if (parent == nullptr || !StartSaver(scr, L" /p " + std::to_wstring(reinterpret_cast<UINT_PTR>(parent)), info))
        return 2;
    PumpUntilExit(info.hProcess, 120000);
    CloseHandle(info.hProcess);
    return 0;
}

// Starts a second helper process that makes the parent and the preview in
// it, kills that process once the preview is drawing (no WM_DESTROY reaches
// a child window of another process then), and reports how the preview ends.
int PreviewWithKilledParent(const std::wstring& self, const std::wstring& scr) {
    PROCESS_INFORMATION host{};
    if (!StartSaver(self, L" preview-parent-host \"" + scr + L"\"", host)) return 2;
    // The preview, once it is shown and its run is in the message loop.
    HWND child = nullptr;
    const DWORD start = GetTickCount();
    while (child == nullptr && GetTickCount() - start < StartWaitMs) {
        if (PumpUntilExit(host.hProcess, 50)) break;
        const HWND parent = FindTopLevel([&](HWND window) {
            return ProcessOf(window) == host.dwProcessId && ClassOf(window) == L"LumenfacePreviewParent";
        });
        const HWND found = parent ? FindWindowExW(parent, nullptr, SaverClass, nullptr) : nullptr;
        if (found != nullptr && (GetWindowLongW(found, GWL_STYLE) & WS_VISIBLE) != 0 && Answers(found, 1000))
            child = found;
    }
    DWORD saverId = 0;
    if (child != nullptr) GetWindowThreadProcessId(child, &saverId);
    const HANDLE saver = saverId ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE,
                                               saverId)
                                 : nullptr;
    if (saver == nullptr) {
        Print("child=none\n");
        TerminateProcess(host.hProcess, 97);
        CloseHandle(host.hProcess);
        return 0;
    }
    Print("child=found\n");
    TerminateProcess(host.hProcess, 1);
    WaitForSingleObject(host.hProcess, ExitWaitMs);
    CloseHandle(host.hProcess);
    Print("parent.killed=1\n");
    ReportExit(saver, ExitWaitMs);
    CloseHandle(saver);
    return 0;
}

// Changes the primary display's mode, as the display settings do: Windows
// then sends WM_DISPLAYCHANGE to every top-level window.
int DisplayMode(int width, int height) {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr);
    Print("change=%ld\n", static_cast<long>(result));
    Print("screen=%d,%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

BOOL CALLBACK CloseSaverWindow(HWND window, LPARAM count) {
    if (!IsSaverWindow(window)) return TRUE;
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int CloseSaver() {
    int count = 0;
    EnumWindows(CloseSaverWindow, reinterpret_cast<LPARAM>(&count));
    Print("closed=%d\n", count);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"find-saver") return FindSaver();
    if (command == L"preview" && argc > 3) return Preview(argv[2], argv[3]);
    if (command == L"find-dialog" && argc > 2) return ReportDialog(argv[2]);
    if (command == L"owner" && argc > 2) return Owner(argv[2]);
    if (command == L"version" && argc > 2) return Version(argv[2]);
    if (command == L"preview-empty-parent" && argc > 2) return PreviewInEmptyParent(argv[2]);
    if (command == L"preview-killed-parent" && argc > 2) return PreviewWithKilledParent(argv[0], argv[2]);
    if (command == L"preview-parent-host" && argc > 2) return HostPreviewParent(argv[2]);
    if (command == L"display-mode" && argc > 3) return DisplayMode(_wtoi(argv[2]), _wtoi(argv[3]));
    if (command == L"close-saver") return CloseSaver();
    if (command == L"wizard" && argc > 3) return lumenface::e2e::WalkWizard(argv[3], argv[2]);
    Print("error=usage: find-saver | find-dialog CAPTION | preview SCR input|destroy-parent | owner SCR | "
          "version FILE | preview-empty-parent SCR | preview-killed-parent SCR | display-mode W H | close-saver | "
          "wizard CAPTION LINE\n");
    return 2;
}
