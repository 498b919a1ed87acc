// Turns a static text control of a dialog into a hyperlink label: the URL in
// blue, underlined, on the face colour, the hand cursor over it, and a click
// opens it. Done by subclassing the static and its dialog; each keeps its
// record under the window property "url_dat" until its WM_DESTROY.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace lumenface {

// The record of a linked static.
struct TStaticProp {
    WNDPROC OldWndProc;
    std::wstring URL;  // what a click opens
};

// The record of a dialog holding linked statics.
struct TParentProp {
    WNDPROC OldWndProc;
    HFONT LinkFont;  // underlined dialog font, shared by the dialog's links; owned
};

inline constexpr wchar_t URLPropName[] = L"url_dat";

// Makes static `id` of `dialog` a link to `url` and shows the URL as its text.
// Linking it again replaces the URL. Only an absolute http:// or https://
// address becomes a link; anything else is shown as plain text and never opened.
void MakeURLStatic(HWND dialog, int id, const wchar_t* url);

LRESULT CALLBACK URLStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK URLParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// How a click opens a URL: owner window and address. Empty (the default) means
// ShellExecuteW with "open"; tests put a recorder here.
using TOpenURL = std::function<void(HWND owner, const std::wstring& url)>;
TOpenURL& URLOpener();

}  // namespace lumenface
