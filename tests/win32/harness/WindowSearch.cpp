/*
 * Reads a window's class, caption and process id, and finds top-level windows by handing the
 * caller's predicate to an EnumWindows callback.
 */
#include "WindowSearch.h"

namespace lumenface::e2e {
namespace {

struct TSearch {
    const std::function<bool(HWND)>& Matches;
    HWND Found;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<TSearch*>(data);
    if (!search.Matches(window)) return TRUE;
    search.Found = window;
    // FALSE ends the enumeration, so Found keeps the first match.
    return FALSE;
}

}  // namespace

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    // Longer captions are cut to 1023 characters; the zeroed buffer yields an empty string on
    // failure.
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

DWORD ProcessOf(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

HWND FindTopLevel(const std::function<bool(HWND)>& matches) {
    TSearch search{matches, nullptr};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

}  // namespace lumenface::e2e
