// The link label: subclassing of a static and its dialog, checked by logging
// what reaches the procedures that were in place before, and the label's
// colours, font, cursor and click. Clicks go to a recorder, never to a browser.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "URLStatic.h"

namespace lumenface {
namespace {

constexpr int LinkA = 10, LinkB = 11, Plain = 12, Check = 13;

// One message that reached a logging procedure, and whether the window still
// carried "url_dat" at that moment.
struct TLogged {
    HWND Window;
    UINT Message;
    bool HadProp;
};

std::vector<TLogged> Log;
std::map<HWND, WNDPROC> Previous;  // what each logging procedure hands on to

LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Log.push_back({window, message, ::GetPropW(window, URLPropName) != nullptr});
    const WNDPROC next = Previous.at(window);
    if (message == WM_NCDESTROY) Previous.erase(window);
    return ::CallWindowProcW(next, window, message, wParam, lParam);
}

void InstallLogger(HWND window) {
    Previous[window] = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LoggingProc)));
}

bool Reached(HWND window, UINT message) {
    return std::any_of(Log.begin(), Log.end(),
                       [&](const TLogged& l) { return l.Window == window && l.Message == message; });
}

WNDPROC ProcOf(HWND window) { return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC)); }

// When a painting static asks its dialog for colours, relative to selecting
// its own font into the DC.
enum class TPaintOrder {
    FontFirst,     // selects its font, then asks
    ColoursFirst,  // asks while the DC still holds the stock font, then selects its font (Wine)
};

void PrintTo(TPaintOrder order, std::ostream* out) {
    *out << (order == TPaintOrder::FontFirst ? "FontFirst" : "ColoursFirst");
}

class URLStaticTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log.clear();
        Opened.clear();
        URLOpener() = [this](HWND owner, const std::wstring& url) { Opened.emplace_back(owner, url); };
        Font = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0,
                             VARIABLE_PITCH | FF_SWISS, L"Tahoma");
        ASSERT_NE(Font, nullptr);
        // The settings dialog's link is 8 dialog units high: one line of the
        // dialog's font, nothing to spare. The controls here are as tall.
        {
            const HDC screen = ::GetDC(nullptr);
            const HGDIOBJ old = ::SelectObject(screen, Font);
            TEXTMETRICW metrics{};
            ::GetTextMetricsW(screen, &metrics);
            ::SelectObject(screen, old);
            ::ReleaseDC(nullptr, screen);
            LineHeight = metrics.tmHeight;
        }
        ASSERT_GT(LineHeight, 0);
        // A dialog-class window (its procedure is the dialog manager's) with its
        // controls. Shown, so that it paints, but with no frame and not
        // activated: under Wine with no window manager a framed or activated
        // window takes 2 s to go away.
        Dialog = ::CreateWindowExW(0, L"#32770", L"links", WS_POPUP, 50, 50, 400, 200, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(Dialog, nullptr);
        ::ShowWindow(Dialog, SW_SHOWNOACTIVATE);
        Add(L"Static", L"first", SS_LEFT, LinkA, 10);
        Add(L"Static", L"second", SS_LEFT, LinkB, 40);
        Add(L"Static", L"plain text", SS_LEFT, Plain, 70);
        Add(L"Button", L"a check box", BS_AUTOCHECKBOX, Check, 100);
        for (const int id : {LinkA, LinkB, Plain}) InstallLogger(Item(id));
        InstallLogger(Dialog);
    }
    void TearDown() override {
        if (Dialog && ::IsWindow(Dialog)) ::DestroyWindow(Dialog);
        URLOpener() = nullptr;
        ::DeleteObject(Font);
        Previous.clear();
    }
    void Add(const wchar_t* cls, const wchar_t* text, DWORD style, int id, int y) {
        const HWND control = ::CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, y, 360, LineHeight,
                                               Dialog,
                                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        ASSERT_NE(control, nullptr);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    }
    HWND Item(int id) const { return ::GetDlgItem(Dialog, id); }
    static std::wstring Text(HWND window) {
        wchar_t text[256] = {};
        ::GetWindowTextW(window, text, 256);
        return text;
    }
    // The dialog's answer to WM_CTLCOLORSTATIC for `control`, asked in a
    // fresh DC of the control as a static paints, in `order`; gives the font
    // the control then draws with and the text colour.
    LRESULT ColorStatic(HWND control, TPaintOrder order, HFONT* drawnWith = nullptr,
                        ::COLORREF* textColor = nullptr) {
        const HDC dc = ::GetDC(control);
        const HGDIOBJ stock = ::GetCurrentObject(dc, OBJ_FONT);
        const auto selectOwnFont = [&] {
            const auto own = reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0));
            if (own) ::SelectObject(dc, own);
        };
        if (order == TPaintOrder::FontFirst) selectOwnFont();
        const LRESULT brush = ::SendMessageW(Dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(control));
        if (order == TPaintOrder::ColoursFirst) selectOwnFont();
        if (drawnWith) *drawnWith = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
        if (textColor) *textColor = ::GetTextColor(dc);
        ::SelectObject(dc, stock);
        ::ReleaseDC(control, dc);
        return brush;
    }

    HFONT Font = nullptr;
    int LineHeight = 0;  // of Font, in pixels
    HWND Dialog = nullptr;
    std::vector<std::pair<HWND, std::wstring>> Opened;
};

TEST_F(URLStaticTest, LinkingTwiceShowsAndOpensTheSecondURLAndSubclassesOnce) {
    MakeURLStatic(Dialog, LinkA, L"https://example.org/first");
    MakeURLStatic(Dialog, LinkA, L"http://example.org/second");
    const HWND link = Item(LinkA);
    EXPECT_EQ(Text(link), L"http://example.org/second");
    EXPECT_EQ(ProcOf(link), &URLStaticProc);
    const auto* record = static_cast<TStaticProp*>(::GetPropW(link, URLPropName));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->OldWndProc, &LoggingProc) << "subclassed twice";
    EXPECT_EQ(::SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3)), 1);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].first, Dialog);
    EXPECT_EQ(Opened[0].second, L"http://example.org/second");
    // The button going up does nothing more.
    ::SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(Opened.size(), 1u);
}

// The link font comes out the same whichever way round the static selects
// its font and asks for colours.
class URLStaticOrderTest : public URLStaticTest, public ::testing::WithParamInterface<TPaintOrder> {};

INSTANTIATE_TEST_SUITE_P(BothOrders, URLStaticOrderTest,
                         ::testing::Values(TPaintOrder::FontFirst, TPaintOrder::ColoursFirst),
                         [](const ::testing::TestParamInfo<TPaintOrder>& info) {
                             return ::testing::PrintToString(info.param);
                         });

TEST_P(URLStaticOrderTest, TwoLinksShareOneDialogSubclassingAndOneLinkFont) {
    MakeURLStatic(Dialog, LinkA, L"https://example.org/a");
    MakeURLStatic(Dialog, LinkB, L"https://example.org/b");
    EXPECT_EQ(ProcOf(Dialog), &URLParentProc);
    auto* parent = static_cast<TParentProp*>(::GetPropW(Dialog, URLPropName));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->OldWndProc, &LoggingProc) << "dialog subclassed twice";
    EXPECT_EQ(parent->LinkFont, nullptr) << "made before the first colouring";

    HFONT fontA = nullptr, fontB = nullptr, fontPlain = nullptr;
    ::COLORREF colorA = 0, colorPlain = 0;
    Log.clear();
    const TPaintOrder order = GetParam();
    EXPECT_EQ(ColorStatic(Item(LinkA), order, &fontA, &colorA),
              reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE)));
    EXPECT_EQ(ColorStatic(Item(LinkB), order, &fontB), reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE)));
    EXPECT_FALSE(Reached(Dialog, WM_CTLCOLORSTATIC)) << "a link's colouring went on to the dialog";
    ColorStatic(Item(Plain), order, &fontPlain, &colorPlain);
    EXPECT_TRUE(Reached(Dialog, WM_CTLCOLORSTATIC)) << "a plain static's colouring must reach the dialog";

    ASSERT_NE(parent->LinkFont, nullptr);
    EXPECT_EQ(fontA, parent->LinkFont);
    EXPECT_EQ(fontB, parent->LinkFont);
    EXPECT_EQ(fontPlain, Font);
    EXPECT_EQ(colorA, 0x00FF0000u);  // pure blue
    EXPECT_NE(colorPlain, 0x00FF0000u);

    // The link font is the dialog's font, underlined.
    LOGFONTW link{}, base{};
    ASSERT_TRUE(::GetObjectW(parent->LinkFont, sizeof(link), &link));
    ASSERT_TRUE(::GetObjectW(Font, sizeof(base), &base));
    EXPECT_TRUE(link.lfUnderline);
    EXPECT_EQ(link.lfWeight, base.lfWeight);
    EXPECT_FALSE(link.lfItalic);
    EXPECT_EQ(link.lfPitchAndFamily & 3, VARIABLE_PITCH) << "a proportional font asked for as fixed pitch";
    const HDC dc = ::GetDC(Dialog);
    TEXTMETRICW baseMetrics{}, linkMetrics{};
    HGDIOBJ old = ::SelectObject(dc, Font);
    ::GetTextMetricsW(dc, &baseMetrics);
    wchar_t baseFace[LF_FACESIZE], linkFace[LF_FACESIZE];
    ::GetTextFaceW(dc, LF_FACESIZE, baseFace);
    ::SelectObject(dc, parent->LinkFont);
    ::GetTextMetricsW(dc, &linkMetrics);
    ::GetTextFaceW(dc, LF_FACESIZE, linkFace);
    ::SelectObject(dc, old);
    ::ReleaseDC(Dialog, dc);
    EXPECT_EQ(link.lfHeight, baseMetrics.tmHeight);
    EXPECT_EQ(linkMetrics.tmHeight, baseMetrics.tmHeight);
    EXPECT_EQ(linkMetrics.tmWeight, baseMetrics.tmWeight);
    EXPECT_STREQ(linkFace, baseFace);
    EXPECT_TRUE(linkMetrics.tmUnderlined);
    // A line of it, underline included, fits the label.
    RECT label{};
    ::GetClientRect(Item(LinkA), &label);
    EXPECT_LE(linkMetrics.tmHeight, label.bottom) << "the link font is clipped by its label";
}

// Which messages the link handles itself and which go on to the procedure it replaced.
TEST_F(URLStaticTest, LinkHandlesCursorHitTestAndClickAndPassesTheRestOn) {
    MakeURLStatic(Dialog, LinkA, L"https://example.org/");
    const HWND link = Item(LinkA);
    struct TCase { UINT Message; WPARAM W; LPARAM L; bool Handled; LRESULT Result; };
    const TCase cases[] = {
        {WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), true, 1},
        {WM_NCHITTEST, 0, MAKELPARAM(5, 5), true, HTCLIENT},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 5), true, 1},  // beside the text, inside the rectangle
        {WM_KEYDOWN, VK_RETURN, 1, false, 0},
        {WM_GETDLGCODE, 0, 0, false, 0},
        {WM_USER + 7, 1, 2, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.Message);
        Log.clear();
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        const LRESULT result = ::SendMessageW(link, c.Message, c.W, c.L);
        EXPECT_EQ(Reached(link, c.Message), !c.Handled);
        if (c.Handled) {
            EXPECT_EQ(result, c.Result);
        }
        if (c.Message == WM_SETCURSOR) {
            EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
        }
    }
    ASSERT_EQ(Opened.size(), 1u);  // the key did not open it
    // No keyboard action: a static takes no focus.
    EXPECT_EQ(::SendMessageW(link, WM_GETDLGCODE, 0, 0) & DLGC_STATIC, DLGC_STATIC);
}

TEST_F(URLStaticTest, OtherControlsKeepTheirUsualColours) {
    MakeURLStatic(Dialog, LinkA, L"https://example.org/");
    Log.clear();
    const HWND check = Item(Check);
    const HDC dc = ::GetDC(check);
    ::SetTextColor(dc, 0x00010203);
    ::SendMessageW(Dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(check));
    ::SendMessageW(Dialog, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(check));
    EXPECT_NE(::GetTextColor(dc), 0x00FF0000u);
    ::ReleaseDC(check, dc);
    const int colourings = static_cast<int>(std::count_if(Log.begin(), Log.end(), [&](const TLogged& l) {
        return l.Window == Dialog && (l.Message == WM_CTLCOLORSTATIC || l.Message == WM_CTLCOLORBTN);
    }));
    EXPECT_EQ(colourings, 2);
}

// What the static paints on the screen, in the platform's own order of
// colouring and font: blue text with an underline running the width of the
// text in the dialog's font (a bolder or larger font would run longer, or
// be clipped with its underline), on the face colour; the plain static stays
// unblue.
TEST_F(URLStaticTest, PaintsBlueUnderlinedText) {
    MakeURLStatic(Dialog, LinkA, L"https://example.org/underlined");
    ::InvalidateRect(Dialog, nullptr, TRUE);
    ::UpdateWindow(Dialog);
    auto longestBlueRun = [](HWND window) {
        RECT r{};
        ::GetClientRect(window, &r);
        const HDC dc = ::GetDC(window);
        int longest = 0;
        for (int y = 0; y < r.bottom; ++y) {
            int run = 0;
            for (int x = 0; x < r.right; ++x) {
                run = ::GetPixel(dc, x, y) == 0x00FF0000u ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        ::ReleaseDC(window, dc);
        return longest;
    };
    const HWND link = Item(LinkA);
    const HDC dc = ::GetDC(link);
    const HGDIOBJ old = ::SelectObject(dc, Font);
    SIZE extent{};
    const std::wstring text = Text(link);
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(link, dc);
    const int underline = longestBlueRun(link);
    EXPECT_GE(underline, extent.cx * 9 / 10) << "no underline under the link text";
    EXPECT_LE(underline, extent.cx * 11 / 10 + 1) << "the link is drawn wider than in the dialog's font";
    EXPECT_EQ(longestBlueRun(Item(Plain)), 0);
}

TEST_F(URLStaticTest, NothingIsLeftWhenTheDialogGoes) {
    MakeURLStatic(Dialog, LinkA, L"https://example.org/a");
    MakeURLStatic(Dialog, LinkB, L"https://example.org/b");
    ColorStatic(Item(LinkA), TPaintOrder::ColoursFirst);
    const HFONT linkFont = static_cast<TParentProp*>(::GetPropW(Dialog, URLPropName))->LinkFont;
    ASSERT_NE(linkFont, nullptr);
    const HWND windows[] = {Dialog, Item(LinkA), Item(LinkB)};
    Log.clear();
    ASSERT_TRUE(::DestroyWindow(Dialog));
    for (const HWND window : windows) {
        SCOPED_TRACE(testing::Message() << "window " << window);
        const auto destroy = std::find_if(Log.begin(), Log.end(), [&](const TLogged& l) {
            return l.Window == window && l.Message == WM_DESTROY;
        });
        ASSERT_NE(destroy, Log.end()) << "WM_DESTROY did not reach the previous procedure";
        EXPECT_FALSE(destroy->HadProp) << "\"url_dat\" still set while the window is destroyed";
        // The previous procedure is back in place, so it also sees WM_NCDESTROY and frees its own state.
        EXPECT_TRUE(Reached(window, WM_NCDESTROY));
    }
    // The dialog goes first, its controls after it.
    EXPECT_EQ(Log.front().Window, Dialog);
    EXPECT_EQ(::GetObjectType(linkFont), 0u) << "LinkFont not deleted";
    Dialog = nullptr;
}

TEST_F(URLStaticTest, OnlyWebAddressesBecomeLinks) {
    const wchar_t* refused[] = {
        L"file:///C:/Windows/System32/calc.exe", L"C:\\Windows\\System32\\cmd.exe", L"calc",
        L"javascript:alert(1)", L"mailto:someone@example.org", L"http://", L"https:///path",
        L"http://example.org/a b", L"\"http://example.org\"", L"",
    };
    for (const wchar_t* url : refused) {
        SCOPED_TRACE(testing::Message() << "url #" << (&url - refused));
        MakeURLStatic(Dialog, Plain, url);
        EXPECT_EQ(::GetPropW(Item(Plain), URLPropName), nullptr);
        EXPECT_EQ(ProcOf(Item(Plain)), &LoggingProc);
        EXPECT_EQ(Text(Item(Plain)), L"plain text");
        ::SendMessageW(Item(Plain), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    }
    EXPECT_EQ(::GetPropW(Dialog, URLPropName), nullptr) << "dialog subclassed for no link";
    // A link given a refused address keeps the one it had.
    MakeURLStatic(Dialog, LinkA, L"https://example.org/kept");
    MakeURLStatic(Dialog, LinkA, L"file:///C:/evil.bat");
    EXPECT_EQ(Text(Item(LinkA)), L"https://example.org/kept");
    ::SendMessageW(Item(LinkA), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].second, L"https://example.org/kept");
}

TEST_F(URLStaticTest, WithoutItsRecordAProcedureActsAsDefWindowProc) {
    const HWND plain = Item(Plain);
    EXPECT_EQ(URLStaticProc(plain, WM_LBUTTONDOWN, MK_LBUTTON, 0), 0);
    EXPECT_TRUE(Opened.empty());
    EXPECT_EQ(URLStaticProc(plain, WM_NCHITTEST, 0, MAKELPARAM(-100, -100)),
              ::DefWindowProcW(plain, WM_NCHITTEST, 0, MAKELPARAM(-100, -100)));
    EXPECT_EQ(URLParentProc(Dialog, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(plain)),
              ::DefWindowProcW(Dialog, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(plain)));
}

}  // namespace
}  // namespace lumenface
