// What a window manager, a task bar and a pager read of the host's own
// window to show and place it: its icon (_NET_WM_ICON), the process behind
// it (_NET_WM_PID) and the machine that process runs on (WM_CLIENT_MACHINE,
// without which a pid means nothing).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <X11/Xlib.h>

namespace lumenface {

// The icon's images (embedded PNG files, made from resources/linux/icons).
std::vector<std::span<const unsigned char>> WindowIconFiles();

// _NET_WM_ICON's data for PNG files: for each image its width, its height,
// then its pixels row by row as straight (not premultiplied) ARGB, each in
// one long as Xlib's 32-bit properties take them. Raises std::runtime_error
// for a file that is not a PNG.
std::vector<unsigned long> IconProperty(const std::vector<std::span<const unsigned char>>& pngs);

// Sets the three properties on the window.
void SetWindowIdentity(Display* display, Window window);

}  // namespace lumenface
