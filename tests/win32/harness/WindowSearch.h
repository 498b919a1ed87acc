// Top-level windows of any process, found by what they are: their class,
// their caption and the process they belong to.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace lumenface::e2e {

std::wstring ClassOf(HWND window);
std::wstring TextOf(HWND window);
DWORD ProcessOf(HWND window);

// The first top-level window for which `matches` holds, or null.
HWND FindTopLevel(const std::function<bool(HWND)>& matches);

}  // namespace lumenface::e2e
