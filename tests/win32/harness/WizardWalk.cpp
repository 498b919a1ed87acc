// A setup wizard is an outer dialog holding one page dialog at a time; the
// Next button (id 1) moves on, and stays disabled while a page works.
#include "WizardWalk.h"
#include "WindowSearch.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace lumenface::e2e {
namespace {

constexpr int NextButton = 1;
constexpr int HeaderTitle = 1037;
constexpr DWORD WaitMs = 60000;
constexpr DWORD SettleIntervalMs = 100;
constexpr DWORD SettleLimitMs = 10000;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size) - 1);
    return out;
}

// One line per text, with line breaks shown as "|".
void PrintText(int page, const char* key, const std::wstring& text) {
    std::string line = Utf8(text);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = '|';
    std::printf("page%d.%s=%s\n", page, key, line.c_str());
}

// The uninstaller's caption ends in a space, so the caption is a prefix.
HWND FindOuter(const std::wstring& caption) {
    return FindTopLevel([&](HWND window) {
        return IsWindowVisible(window) && ClassOf(window) == L"#32770" && TextOf(window).rfind(caption, 0) == 0;
    });
}

HWND CurrentPage(HWND outer) {
    for (HWND child = GetWindow(outer, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && ClassOf(child) == L"#32770") return child;
    return nullptr;
}

std::vector<HWND> VisibleControls(HWND page) {
    std::vector<HWND> controls;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) controls.push_back(child);
    return controls;
}

// How many lines the control's text takes at its width in the wizard's
// dialog font, 8-point MS Shell Dlg (the control's own font handle belongs to
// the other process).
int LinesOf(HWND control, const std::wstring& text) {
    RECT client{};
    GetClientRect(control, &client);
    const HDC dc = GetDC(control);
    const HFONT font = CreateFontW(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                   FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH, L"MS Shell Dlg");
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT box{0, 0, client.right, 0};
    DrawTextW(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(control, dc);
    return metrics.tmHeight > 0 ? (box.bottom + metrics.tmHeight - 1) / metrics.tmHeight : 0;
}

// The details list's lines, read through memory in the wizard's process.
void PrintLog(int page, HWND list) {
    DWORD processId = 0;
    GetWindowThreadProcessId(list, &processId);
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) return;
    constexpr int TextChars = 512;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + TextChars * sizeof(wchar_t), MEM_COMMIT,
                                  PAGE_READWRITE);
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; remote != nullptr && i < count; ++i) {
        LVITEMW item{};
        item.iSubItem = 0;
        item.cchTextMax = TextChars;
        item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(LVITEMW));
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote));
        wchar_t text[TextChars] = {};
        ReadProcessMemory(process, item.pszText, text, sizeof text - sizeof(wchar_t), nullptr);
        PrintText(page, "log", text);
    }
    if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
}

void PrintPage(int page, HWND outer, HWND inner) {
    const HWND heading = GetDlgItem(outer, HeaderTitle);
    if (heading != nullptr && IsWindowVisible(heading)) PrintText(page, "heading", TextOf(heading));
    for (HWND control : VisibleControls(inner)) {
        const std::wstring kind = ClassOf(control);
        if (kind == L"SysListView32") {
            PrintLog(page, control);
            continue;
        }
        if (kind != L"Static" && kind != L"Button") continue;
        const std::wstring text = TextOf(control);
        if (text.empty()) continue;
        PrintText(page, "text", text);
        std::printf("page%d.lines=%d\n", page, LinesOf(control, text));
    }
    PrintText(page, "button", TextOf(GetDlgItem(outer, NextButton)));
}

void ClearCheckBoxes(HWND inner) {
    for (HWND control : VisibleControls(inner))
        if (ClassOf(control) == L"Button" && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
            SendMessageW(control, BM_CLICK, 0, 0);
}

// What the page shows: the heading, each visible control's class and text,
// the details list's length and the Next button's text.
std::vector<std::wstring> PageTexts(HWND outer, HWND inner) {
    std::vector<std::wstring> texts{TextOf(GetDlgItem(outer, HeaderTitle)), TextOf(GetDlgItem(outer, NextButton))};
    for (HWND control : VisibleControls(inner)) {
        texts.push_back(ClassOf(control));
        texts.push_back(ClassOf(control) == L"SysListView32"
                            ? std::to_wstring(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0))
                            : TextOf(control));
    }
    return texts;
}

// Waits until the page's texts read the same twice a short interval apart
// (the page has filled its controls); false when the limit passed first.
bool WaitForSettledPage(HWND outer, HWND inner) {
    std::vector<std::wstring> last = PageTexts(outer, inner);
    for (const DWORD start = GetTickCount(); GetTickCount() - start < SettleLimitMs;) {
        Sleep(SettleIntervalMs);
        std::vector<std::wstring> now = PageTexts(outer, inner);
        if (now == last) return true;
        last = std::move(now);
    }
    return false;
}

// Waits for a page other than `last` whose Next button is enabled (its work
// is done); null when the wizard has closed.
HWND WaitForNextPage(HWND outer, HWND last) {
    const DWORD start = GetTickCount();
    while (IsWindow(outer) && GetTickCount() - start < WaitMs) {
        const HWND page = CurrentPage(outer);
        if (page != nullptr && page != last && IsWindowEnabled(GetDlgItem(outer, NextButton))) return page;
        Sleep(50);
    }
    return nullptr;
}

}  // namespace

int WalkWizard(const std::wstring& commandLine, const std::wstring& caption) {
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::printf("error=CreateProcess failed %lu\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    CloseHandle(info.hThread);
    HWND outer = nullptr;
    for (DWORD start = GetTickCount(); outer == nullptr && GetTickCount() - start < WaitMs; Sleep(50))
        outer = FindOuter(caption);
    int pages = 0;
    for (HWND page = nullptr; outer != nullptr && (page = WaitForNextPage(outer, page)) != nullptr;) {
        ++pages;
        std::printf("page%d.settled=%d\n", pages, WaitForSettledPage(outer, page) ? 1 : 0);
        PrintPage(pages, outer, page);
        if (TextOf(GetDlgItem(outer, NextButton)) == L"&Finish") ClearCheckBoxes(page);
        PostMessageW(GetDlgItem(outer, NextButton), BM_CLICK, 0, 0);
    }
    std::printf("pages=%d\n", pages);
    DWORD code = 0;
    if (WaitForSingleObject(info.hProcess, WaitMs) == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &code))
        std::printf("exit=%lu\n", static_cast<unsigned long>(code));
    else
        std::printf("exit=timeout\n");
    std::fflush(stdout);
    CloseHandle(info.hProcess);
    return 0;
}

}  // namespace lumenface::e2e
