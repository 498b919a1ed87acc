#include "URLStatic.h"

#include <shellapi.h>

#include <memory>

#include "Handles.h"
#include "Publisher.h"
#include "Text.h"

namespace lumenface {
namespace {

template <typename T>
T* Record(HWND window) {
    return static_cast<T*>(::GetPropW(window, URLPropName));
}

WNDPROC WindowProcOf(HWND window) {
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
}

WNDPROC Subclass(HWND window, WNDPROC procedure) {
    return reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

// Ends the subclassing at WM_DESTROY. The previous procedure goes back in place
// (unless someone subclassed on top of us), so that WM_NCDESTROY still reaches
// it and it can free what it keeps for the window.
void Unsubclass(HWND window, WNDPROC ours, WNDPROC previous) {
    ::RemovePropW(window, URLPropName);
    if (WindowProcOf(window) == ours) Subclass(window, previous);
}

// Hands a message on to the procedure the window had before ours.
template <typename TProp>
LRESULT PassOn(const TProp& prop, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(prop.OldWndProc, window, message, wParam, lParam);
}

// WM_DESTROY of a subclassed window: the subclassing ends and the message
// goes on to the previous procedure; the caller owns and frees the record.
template <typename TProp>
LRESULT EndSubclass(const TProp& prop, HWND window, WNDPROC ours, UINT message, WPARAM wParam,
                    LPARAM lParam) {
    Unsubclass(window, ours, prop.OldWndProc);
    return PassOn(prop, window, message, wParam, lParam);
}

void OpenURL(HWND owner, const std::wstring& url) {
    if (const TOpenURL& opener = URLOpener()) {
        opener(owner, url);
        return;
    }
    // The result is not looked at: a URL that cannot be opened does nothing visible.
    ::ShellExecuteW(owner, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The dialog's font, underlined, built from the link's own font (the one the
// dialog gave it), selected into the DC while it is read: a static may ask
// for its colours before it selects its font (Wine's does), and the DC then
// still holds the stock system font. A static without a font of its own
// draws with the DC's, which is read then. TEXTMETRIC's pitch bit means the
// opposite of LOGFONT's (TMPF_FIXED_PITCH set = variable pitch), so the pitch
// is translated and the family kept; copied raw it would ask the font mapper
// for a fixed-pitch face.
HFONT CreateLinkFont(HWND link, HDC dc) {
    const auto own = reinterpret_cast<HFONT>(::SendMessageW(link, WM_GETFONT, 0, 0));
    TSelectObject selected(dc, own ? own : ::GetCurrentObject(dc, OBJ_FONT));
    TEXTMETRICW metrics{};
    if (!::GetTextMetricsW(dc, &metrics)) return nullptr;
    LOGFONTW font{};
    if (::GetTextFaceW(dc, LF_FACESIZE, font.lfFaceName) == 0) return nullptr;
    font.lfHeight = metrics.tmHeight;  // positive: a cell height
    font.lfWeight = metrics.tmWeight;
    font.lfItalic = metrics.tmItalic;
    font.lfUnderline = TRUE;
    font.lfStrikeOut = metrics.tmStruckOut;
    font.lfCharSet = metrics.tmCharSet;
    font.lfPitchAndFamily = static_cast<BYTE>(
        (metrics.tmPitchAndFamily & 0xF0) |
        ((metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH));
    return ::CreateFontIndirectW(&font);
}

LRESULT ColorLink(TParentProp& parent, HWND link, HDC dc) {
    ::SetTextColor(dc, RGB(0, 0, 255));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    // A font that cannot be created is tried again at the next colouring.
    if (!parent.LinkFont) parent.LinkFont = CreateLinkFont(link, dc);
    if (parent.LinkFont) {
        ::SelectObject(dc, parent.LinkFont);  // left selected: the static draws with it
        // Some statics select their own font after asking for colours (Wine's
        // does), so the link also gets the font as its own; it paints once more.
        if (reinterpret_cast<HFONT>(::SendMessageW(link, WM_GETFONT, 0, 0)) != parent.LinkFont) {
            ::SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(parent.LinkFont), FALSE);
            ::InvalidateRect(link, nullptr, FALSE);
        }
    }
    // A system brush: never deleted.
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace

TOpenURL& URLOpener() {
    static TOpenURL opener;
    return opener;
}

void MakeURLStatic(HWND dialog, int id, const wchar_t* url) {
    const HWND label = ::GetDlgItem(dialog, id);
    if (!label || !url) return;
    // Only a web address is ever handed to the shell: anything else could run
    // a program or open a file. A refused URL changes nothing.
    if (!IsWebAddress(WideToUtf8(url).c_str())) return;
    ::SetWindowTextW(label, url);

    if (TStaticProp* existing = Record<TStaticProp>(label)) {
        existing->URL = url;
        return;
    }
    auto link = std::make_unique<TStaticProp>(TStaticProp{WindowProcOf(label), url});
    if (!::SetPropW(label, URLPropName, link.get())) return;
    link.release();  // owned by the property until WM_DESTROY
    Subclass(label, URLStaticProc);

    if (!Record<TParentProp>(dialog)) {
        auto parent = std::make_unique<TParentProp>(TParentProp{WindowProcOf(dialog), nullptr});
        if (!::SetPropW(dialog, URLPropName, parent.get())) return;
        parent.release();
        Subclass(dialog, URLParentProc);
    }
}

LRESULT CALLBACK URLStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TStaticProp* link = Record<TStaticProp>(window);
    if (!link) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY: {
        const std::unique_ptr<TStaticProp> owned(link);
        return EndSubclass(*owned, window, URLStaticProc, message, wParam, lParam);
    }
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return 1;
    case WM_NCHITTEST:
        // A static is normally transparent to the mouse; the link takes its whole rectangle.
        return HTCLIENT;
    case WM_LBUTTONDOWN: {
        const HWND parent = ::GetParent(window);
        OpenURL(parent ? parent : window, link->URL);
        return 1;
    }
    default:
        return PassOn(*link, window, message, wParam, lParam);
    }
}

LRESULT CALLBACK URLParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TParentProp* parent = Record<TParentProp>(window);
    if (!parent) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY: {
        const std::unique_ptr<TParentProp> owned(parent);
        const LRESULT result = EndSubclass(*owned, window, URLParentProc, message, wParam, lParam);
        // The dialog goes before its controls, so no link paints with the font any more.
        if (owned->LinkFont) ::DeleteObject(owned->LinkFont);
        return result;
    }
    case WM_CTLCOLORSTATIC: {
        const HWND control = reinterpret_cast<HWND>(lParam);
        if (::GetParent(control) == window && Record<TStaticProp>(control))
            return ColorLink(*parent, control, reinterpret_cast<HDC>(wParam));
        return PassOn(*parent, window, message, wParam, lParam);
    }
    default:
        return PassOn(*parent, window, message, wParam, lParam);
    }
}

}  // namespace lumenface
