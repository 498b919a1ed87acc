// The settings dialog's link to the publisher, as it draws its text.
#include <algorithm>
#include <vector>

#include "SettingsDialogFixture.h"

namespace lumenface::test {
namespace {

// Which pixels of the window differ from its top-left one (the face colour:
// the text never starts in the corner), row by row.
std::vector<bool> InkOf(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    const HDC dc = ::GetDC(window);
    const ::COLORREF background = ::GetPixel(dc, 0, 0);
    std::vector<bool> ink;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) ink.push_back(::GetPixel(dc, x, y) != background);
    ::ReleaseDC(window, dc);
    return ink;
}

// The link draws its text where and as a plain static of its size, style and
// text draws it in the dialog's font underlined: what the link measures is
// what it draws. Under Wine at 96 DPI both lose the right end of
// "https://www.varnholt.com" (the last letter reads as an "r"): Wine draws
// that text 127 pixels wide in 11-pixel Liberation Sans but measures it 123
// with GetTextExtentPoint32, with or without the underline, and a
// right-aligned static places it by that measure. At 144 DPI (17 pixels)
// Wine draws and measures 177. The clipping is Wine's; the link is left so.
TEST_F(SettingsDialogTest, TheLinkDrawsItsTextAsAPlainStaticInTheUnderlinedDialogFont) {
    Open();
    const HWND link = Item(IDC_PUBLISHER_LINK);
    LOGFONTW logFont{};
    ASSERT_NE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(Dialog, WM_GETFONT, 0, 0)), sizeof logFont,
                           &logFont), 0);
    logFont.lfUnderline = TRUE;
    const HFONT underlined = ::CreateFontIndirectW(&logFont);
    ASSERT_NE(underlined, nullptr);
    RECT at{};
    ::GetWindowRect(link, &at);
    ::MapWindowPoints(nullptr, Dialog, reinterpret_cast<POINT*>(&at), 2);
    wchar_t text[256] = {};
    ::GetWindowTextW(link, text, 256);
    // Above the link, inside the dialog, where nothing else is.
    const HWND plain = ::CreateWindowExW(::GetWindowLongW(link, GWL_EXSTYLE), L"Static", text,
                                         WS_CHILD | WS_VISIBLE | (::GetWindowLongW(link, GWL_STYLE) & SS_TYPEMASK),
                                         at.left, at.top - 2 * (at.bottom - at.top), at.right - at.left,
                                         at.bottom - at.top, Dialog, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    ::SendMessageW(plain, WM_SETFONT, reinterpret_cast<WPARAM>(underlined), FALSE);
    ::UpdateWindow(Dialog);
    ::UpdateWindow(link);  // the link gets its font at its first colouring and paints again
    ::UpdateWindow(plain);
    const std::vector<bool> linkInk = InkOf(link);
    EXPECT_GT(std::count(linkInk.begin(), linkInk.end(), true), 100) << "the link drew no text";
    EXPECT_EQ(linkInk, InkOf(plain));
    ::DestroyWindow(plain);
    ::DeleteObject(underlined);
}

}  // namespace
}  // namespace lumenface::test
