#include "SettingsDialog.h"

#include <commctrl.h>

#include "Handles.h"
#include "OSVersion.h"
#include "Publisher.h"
#include "RegistryStore.h"
#include "Text.h"
#include "URLStatic.h"
#include "resource.h"

namespace lumenface {
namespace {

// The store for one load or save: nothing is kept between messages.
template <typename Action>
void WithStore(Action action) {
    if (TSettingsStore* store = SettingsDialogSeams().Store) {
        action(*store);
        return;
    }
    TRegistryStore registry;
    action(registry);
}

bool IsWindows95() {
    OSVERSIONINFOW version;
    if (!ReportedOSVersion(version)) return false;
    return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
           (version.dwMajorVersion < 4 || (version.dwMajorVersion == 4 && version.dwMinorVersion == 0));
}

// The radio button of each face.
int FaceButton(TFaceKind face) {
    switch (face) {
        case TFaceKind::SevenSegment: return IDC_FACE_7SEG;
        case TFaceKind::Text: return IDC_FACE_TEXT;
        case TFaceKind::Analog: break;
    }
    return IDC_FACE_ANALOG;
}

HWND Swatch(HWND dialog) { return ::GetDlgItem(dialog, IDC_COLOR); }

COLORREF SwatchColor(HWND swatch) {
    return static_cast<COLORREF>(::GetWindowLongPtrW(swatch, GWLP_USERDATA));
}

// The swatch holds the colour as loaded, or as the chooser last returned it,
// so OK stores a colour nobody changed as it was. Where it is shown (the
// swatch, the chooser) only its low 24 bits count.
void SetSwatchColor(HWND swatch, COLORREF color) {
    ::SetWindowLongPtrW(swatch, GWLP_USERDATA, static_cast<LONG_PTR>(color));
}

void InitTrackbar(HWND dialog, int id, std::int32_t position) {
    ::SendDlgItemMessageW(dialog, id, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    // Out of range moves the thumb to the nearest end, which OK then stores.
    ::SendDlgItemMessageW(dialog, id, TBM_SETPOS, TRUE, static_cast<LPARAM>(position));
}

std::int32_t TrackbarPosition(HWND dialog, int id) {
    return static_cast<std::int32_t>(::SendDlgItemMessageW(dialog, id, TBM_GETPOS, 0, 0));
}

void FillControls(HWND dialog) {
    MakeURLStatic(dialog, IDC_PUBLISHER_LINK, Utf8ToWide(PublisherUrl).c_str());
    TClockSettings settings{};
    WithStore([&](TSettingsStore& store) { LoadSettings(store, settings); });
    ::CheckDlgButton(dialog, FaceButton(FaceKindOf(settings.FaceKind)), BST_CHECKED);
    if (settings.DisplayDate) ::CheckDlgButton(dialog, IDC_DISPLAY_DATE, BST_CHECKED);
    if (settings.DisplaySeconds) ::CheckDlgButton(dialog, IDC_DISPLAY_SECONDS, BST_CHECKED);
    InitTrackbar(dialog, IDC_GLOW, settings.Glow);
    InitTrackbar(dialog, IDC_AFTERGLOW, settings.Afterglow);
    SetSwatchColor(Swatch(dialog), settings.Color);
}

TClockSettings ReadControls(HWND dialog) {
    TClockSettings settings{};
    TFaceKind face = TFaceKind::Analog;
    if (::IsDlgButtonChecked(dialog, FaceButton(TFaceKind::SevenSegment))) face = TFaceKind::SevenSegment;
    else if (::IsDlgButtonChecked(dialog, FaceButton(TFaceKind::Text))) face = TFaceKind::Text;
    settings.FaceKind = StoredFaceKind(face);
    settings.DisplayDate = ::IsDlgButtonChecked(dialog, IDC_DISPLAY_DATE) != 0;
    settings.DisplaySeconds = ::IsDlgButtonChecked(dialog, IDC_DISPLAY_SECONDS) != 0;
    settings.Glow = TrackbarPosition(dialog, IDC_GLOW);
    settings.Afterglow = TrackbarPosition(dialog, IDC_AFTERGLOW);
    settings.Color = SwatchColor(Swatch(dialog));
    return settings;
}

void ChooseSwatchColor(HWND dialog) {
    const HWND swatch = Swatch(dialog);
    // Sixteen black custom colours, made afresh: the user's are not kept.
    ::COLORREF custom[16] = {};
    CHOOSECOLORW choose{};
    // The record's size on this platform (36 bytes is the 32-bit layout).
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = dialog;
    choose.rgbResult = DrawnColor(SwatchColor(swatch));
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    const auto& chooser = SettingsDialogSeams().ChooseColor;
    const BOOL confirmed = chooser ? chooser(choose) : ::ChooseColorW(&choose);
    if (confirmed) SetSwatchColor(swatch, choose.rgbResult);
    ::InvalidateRect(swatch, nullptr, FALSE);
}

void OnCommand(HWND dialog, int id) {
    switch (id) {
    case IDOK: {
        const TClockSettings settings = ReadControls(dialog);
        WithStore([&](TSettingsStore& store) { SaveSettings(store, settings); });
        ::EndDialog(dialog, 0);
        break;
    }
    case IDCANCEL:  // also Esc, through the dialog manager
        ::EndDialog(dialog, 0);
        break;
    case IDC_COLOR:
        ChooseSwatchColor(dialog);
        break;
    default:
        break;
    }
}

// The swatch looks the same in every state: the colour with a light outline
// and a dark one inside and below it.
void DrawSwatch(const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    TSavedDC saved(dc);
    {
        TBrush fill(::CreateSolidBrush(DrawnColor(SwatchColor(item.hwndItem))));
        ::FillRect(dc, &r, fill);
    }
    ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));  // hollow rectangles; RestoreDC puts the brush back
    {
        TPen light(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DLIGHT)));
        TSelectObject selected(dc, light);
        ::Rectangle(dc, r.left, r.top, r.right - 1, r.bottom - 1);
    }
    {
        TPen dark(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW)));
        TSelectObject selected(dc, dark);
        ::Rectangle(dc, r.left + 1, r.top + 1, r.right, r.bottom);
    }
}

}  // namespace

TSettingsDialogSeams& SettingsDialogSeams() {
    static TSettingsDialogSeams seams;
    return seams;
}

INT_PTR RunSettingsDialog(HWND owner) {
    // Registers the trackbar class; left out on Windows 95 alone.
    if (!IsWindows95()) ::InitCommonControls();
    return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS), owner,
                             SettingsDialogProc, 0);
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        FillControls(dialog);
        return TRUE;  // the dialog manager sets the focus
    case WM_COMMAND:
        // Only menu-style commands (notification 0): button clicks, OK, Cancel.
        if (HIWORD(wParam) == 0) OnCommand(dialog, LOWORD(wParam));
        return TRUE;
    case WM_DRAWITEM:
        if (wParam == IDC_COLOR) DrawSwatch(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CLOSE:  // the close box: nothing is stored
        ::EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace lumenface
