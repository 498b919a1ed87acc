// The settings dialog, created from template 101 of this executable's
// resources (the program's own), over an in-memory store and a recording
// colour chooser, so that no test touches the user's registry or needs a person.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Publisher.h"
#include "SettingsDialog.h"
#include "Text.h"
#include "resource.h"

namespace lumenface {
namespace {

// Named 32-bit values in memory; counts what the dialog asks of it.
class TMemoryStore : public TSettingsStore {
public:
    std::map<std::string, std::uint32_t> Values;
    int Reads = 0;
    int Writes = 0;

    std::unique_ptr<TSettingsReader> OpenForRead() override {
        ++Reads;
        return std::make_unique<TReader>(Values);
    }
    std::unique_ptr<TSettingsWriter> OpenForWrite() override {
        ++Writes;
        return std::make_unique<TWriter>(Values);
    }

private:
    struct TReader : TSettingsReader {
        explicit TReader(const std::map<std::string, std::uint32_t>& v) : Values(v) {}
        bool Query(const char* name, std::uint32_t& value) override {
            const auto it = Values.find(name);
            if (it == Values.end()) return false;
            value = it->second;
            return true;
        }
        const std::map<std::string, std::uint32_t>& Values;
    };
    struct TWriter : TSettingsWriter {
        explicit TWriter(std::map<std::string, std::uint32_t>& v) : Values(v) {}
        void Set(const char* name, std::uint32_t value) override { Values[name] = value; }
        std::map<std::string, std::uint32_t>& Values;
    };
};

// What the colour chooser was handed, call by call.
struct TChooserCall {
    DWORD Size;
    HWND Owner;
    ::COLORREF Initial;
    DWORD Flags;
    std::vector<::COLORREF> Custom;
};

class SettingsDialogTest : public ::testing::Test {
public:
    void SetUp() override {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
        ASSERT_TRUE(::InitCommonControlsEx(&init));
        SettingsDialogSeams().Store = &Store;
        SettingsDialogSeams().ChooseColor = [this](CHOOSECOLORW& choose) {
            TChooserCall call{choose.lStructSize, choose.hwndOwner, choose.rgbResult, choose.Flags, {}};
            if (choose.lpCustColors) call.Custom.assign(choose.lpCustColors, choose.lpCustColors + 16);
            Calls.push_back(call);
            // The user defines custom colours, then confirms or cancels.
            if (choose.lpCustColors)
                for (int i = 0; i < 16; ++i) choose.lpCustColors[i] = 0x123456;
            choose.rgbResult = ChooserAnswer;
            return ChooserConfirms;
        };
    }
    void TearDown() override {
        if (Dialog) ::DestroyWindow(Dialog);
        SettingsDialogSeams() = TSettingsDialogSeams{};
    }

    // The dialog modeless, from the program's template with its controls as
    // the modal run creates them, shown but neither framed nor active: under
    // Wine with no window manager a window with a caption or system menu, or
    // one that is active when shown, takes 2 s to go away. So the copy of the
    // template drops those styles and WS_VISIBLE, and the activation that the
    // dialog manager's first focus brings is handed back before the dialog is
    // shown. The template itself is checked above, and the modal run below
    // uses it as it is.
    void Open() {
        const HMODULE module = ::GetModuleHandleW(nullptr);
        const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(IDD_SETTINGS), MAKEINTRESOURCEW(5));  // RT_DIALOG
        ASSERT_NE(found, nullptr);
        const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
        ASSERT_NE(data, nullptr);
        std::vector<DWORD> copy((::SizeofResource(module, found) + 3) / 4);
        std::memcpy(copy.data(), data, ::SizeofResource(module, found));
        copy[3] &= ~static_cast<DWORD>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU);  // DLGTEMPLATEEX style
        Dialog = ::CreateDialogIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), nullptr,
                                              SettingsDialogProc, 0);
        ASSERT_NE(Dialog, nullptr) << "CreateDialogIndirectParam failed: " << ::GetLastError();
        ::SetActiveWindow(nullptr);
        ::ShowWindow(Dialog, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(::IsWindowVisible(Dialog));
    }
    HWND Item(int id) const { return ::GetDlgItem(Dialog, id); }
    bool Checked(int id) const { return ::IsDlgButtonChecked(Dialog, id) == BST_CHECKED; }
    LRESULT Position(int id) const { return ::SendDlgItemMessageW(Dialog, id, TBM_GETPOS, 0, 0); }
    ::COLORREF SwatchColor() const {
        return static_cast<::COLORREF>(::GetWindowLongPtrW(Item(IDC_COLOR), GWLP_USERDATA));
    }
    void Command(int id, WORD code = 0) {
        ::SendMessageW(Dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id)));
    }
    // EndDialog on a modeless dialog hides it and leaves it alive.
    bool Ended() const { return !::IsWindowVisible(Dialog); }
    void Pump() {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!::IsDialogMessageW(Dialog, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    // Changes every setting away from what was stored.
    void ChangeEverything() {
        ::SendMessageW(Item(IDC_FACE_TEXT), BM_CLICK, 0, 0);
        ::SendMessageW(Item(IDC_DISPLAY_DATE), BM_CLICK, 0, 0);
        ::SendMessageW(Item(IDC_DISPLAY_SECONDS), BM_CLICK, 0, 0);
        ::SendDlgItemMessageW(Dialog, IDC_GLOW, TBM_SETPOS, TRUE, 60);
        ::SendDlgItemMessageW(Dialog, IDC_AFTERGLOW, TBM_SETPOS, TRUE, 40);
        ChooserAnswer = 0x00336699;
        ChooserConfirms = TRUE;
        ::SendMessageW(Item(IDC_COLOR), BM_CLICK, 0, 0);
    }

    TMemoryStore Store;
    std::vector<TChooserCall> Calls;
    ::COLORREF ChooserAnswer = 0;
    BOOL ChooserConfirms = FALSE;
    HWND Dialog = nullptr;
};

// ---- The template, read from the resource as the dialog manager reads it ----

struct TTemplateItem {
    int Id;
    std::wstring Class;
    DWORD Style;    // WS_CHILD | WS_VISIBLE are implied and checked separately
    DWORD ExStyle;
    std::wstring Text;
    short X, Y, Cx, Cy;
};

// Controls of dialog 101 in template order, which is the tab order.
const TTemplateItem ExpectedItems[] = {
    {1, L"Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, L"OK", 224, 7, 50, 14},
    {2, L"Button", BS_PUSHBUTTON | WS_TABSTOP, 0, L"Cancel", 224, 24, 50, 14},
    {-1, L"Button", BS_GROUPBOX | WS_TABSTOP, 0, L"Clock face &kind", 5, 5, 105, 70},
    {1003, L"Button", BS_AUTORADIOBUTTON, 0, L"&Analog", 10, 15, 38, 10},
    {1004, L"Button", BS_AUTORADIOBUTTON, 0, L"&Seven segment digital", 10, 27, 85, 10},
    {1005, L"Button", BS_AUTORADIOBUTTON, 0, L"&Text digital", 10, 39, 50, 10},
    {-1, L"Button", BS_GROUPBOX | WS_GROUP, 0, L"&Glow", 115, 5, 100, 35},
    {1007, L"msctls_trackbar32", TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP, 0, L"Slider1", 120, 25, 90, 12},
    {-1, L"Static", SS_LEFT | WS_GROUP, 0, L"None", 120, 15, 18, 8},
    {-1, L"Static", SS_LEFT | WS_GROUP, 0, L"Strong", 185, 15, 22, 8},
    {-1, L"Button", BS_GROUPBOX | WS_GROUP, 0, L"Afterglo&w", 115, 40, 100, 35},
    {1009, L"msctls_trackbar32", TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP, 0, L"Slider1", 120, 60, 90, 12},
    {-1, L"Static", SS_LEFT | WS_GROUP, 0, L"None", 120, 49, 18, 8},
    {-1, L"Static", SS_LEFT | WS_GROUP, 0, L"Long", 186, 49, 17, 8},
    {-1, L"Static", SS_LEFT | SS_NOTIFY | WS_GROUP, 0, L"&Color:", 5, 83, 19, 8},
    {1010, L"Button", BS_OWNERDRAW | WS_TABSTOP, 0, L"", 27, 80, 26, 15},
    {1008, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 0, L"Display &date", 10, 60, 55, 10},
    {1013, L"Static", SS_LEFT | WS_GROUP, WS_EX_RIGHT, L"", 112, 87, 162, 8},  // text: the publisher's URL
    {1014, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 0, L"Display s&econds", 10, 50, 67, 10},
};

// Reads DLGTEMPLATEEX and its DLGITEMTEMPLATEEX records (WORD-aligned
// variable-length fields; each item starts on a DWORD boundary).
class TTemplateReader {
public:
    explicit TTemplateReader(const BYTE* data) : Base(data), At(data) {}
    WORD Word() { WORD v; std::memcpy(&v, At, 2); At += 2; return v; }
    DWORD Dword() { DWORD v; std::memcpy(&v, At, 4); At += 4; return v; }
    short Short() { return static_cast<short>(Word()); }
    // A string, or an ordinal (0xFFFF, value) given back as "#value".
    std::wstring SzOrOrd() {
        const WORD first = Word();
        if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
        std::wstring text;
        for (WORD c = first; c != 0; c = Word()) text += static_cast<wchar_t>(c);
        return text;
    }
    void AlignDword() { At = Base + ((At - Base + 3) & ~std::ptrdiff_t{3}); }
    void Skip(std::size_t bytes) { At += bytes; }

private:
    const BYTE* Base;
    const BYTE* At;
};

// Class names compare without case; the predefined classes may come as ordinals.
bool SameClass(std::wstring nameOrOrdinal, const std::wstring& want) {
    if (nameOrOrdinal == L"#128") nameOrOrdinal = L"Button";
    if (nameOrOrdinal == L"#130") nameOrOrdinal = L"Static";
    return ::lstrcmpiW(nameOrOrdinal.c_str(), want.c_str()) == 0;
}

TEST(SettingsTemplate, IsTheExtendedTemplateWithEveryControlAsTabled) {
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(IDD_SETTINGS), MAKEINTRESOURCEW(5));  // RT_DIALOG
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
    ASSERT_NE(data, nullptr);
    TTemplateReader r(data);

    EXPECT_EQ(r.Word(), 1);        // dlgVer
    EXPECT_EQ(r.Word(), 0xFFFF);   // signature: extended template
    r.Dword();                     // helpID
    EXPECT_EQ(r.Dword(), 0u);      // exStyle
    EXPECT_EQ(r.Dword(), static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                            DS_CENTER | DS_NOIDLEMSG | DS_SETFONT));
    const WORD count = r.Word();
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 281);
    EXPECT_EQ(r.Short(), 102);
    EXPECT_EQ(r.SzOrOrd(), L"");          // no menu
    EXPECT_EQ(r.SzOrOrd(), L"");          // the dialog class
    EXPECT_EQ(r.SzOrOrd(), L"Settings");  // caption
    EXPECT_EQ(r.Word(), 8);               // point size
    r.Word();                             // weight
    r.Skip(2);                            // italic, charset
    EXPECT_EQ(r.SzOrOrd(), L"MS Sans Serif");

    ASSERT_EQ(count, std::size(ExpectedItems));
    for (const TTemplateItem& want : ExpectedItems) {
        SCOPED_TRACE(testing::Message() << "control " << want.Id << " " << WideToUtf8(want.Text));
        r.AlignDword();
        r.Dword();  // helpID
        EXPECT_EQ(r.Dword(), want.ExStyle);
        const DWORD style = r.Dword();
        EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
        EXPECT_EQ(style & ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE), want.Style);
        EXPECT_EQ(r.Short(), want.X);
        EXPECT_EQ(r.Short(), want.Y);
        EXPECT_EQ(r.Short(), want.Cx);
        EXPECT_EQ(r.Short(), want.Cy);
        EXPECT_EQ(static_cast<int>(r.Dword()), want.Id);
        const std::wstring className = r.SzOrOrd();
        EXPECT_TRUE(SameClass(className, want.Class)) << WideToUtf8(className);
        const std::wstring text = r.SzOrOrd();
        if (want.Id == IDC_PUBLISHER_LINK) EXPECT_EQ(WideToUtf8(text), PublisherUrl);
        else EXPECT_EQ(text, want.Text);
        r.Skip(r.Word());  // creation data
    }
}

TEST_F(SettingsDialogTest, OpensWithEveryControlInTemplateOrder) {
    Open();
    wchar_t text[128];
    ::GetWindowTextW(Dialog, text, 128);
    EXPECT_STREQ(text, L"Settings");
    RECT client{};
    ::GetClientRect(Dialog, &client);
    RECT size{0, 0, 281, 102};
    ::MapDialogRect(Dialog, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    HWND child = ::GetWindow(Dialog, GW_CHILD);
    for (const TTemplateItem& want : ExpectedItems) {
        SCOPED_TRACE(testing::Message() << "control " << want.Id << " " << WideToUtf8(want.Text));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(static_cast<int>(static_cast<short>(::GetDlgCtrlID(child))), want.Id);
        wchar_t name[64];
        ::GetClassNameW(child, name, 64);
        EXPECT_TRUE(SameClass(name, want.Class)) << WideToUtf8(name);
        ::GetWindowTextW(child, text, 128);
        if (want.Id == IDC_PUBLISHER_LINK) EXPECT_EQ(WideToUtf8(text), PublisherUrl);
        else EXPECT_EQ(std::wstring(text), want.Text);
        const DWORD style = static_cast<DWORD>(::GetWindowLongW(child, GWL_STYLE));
        const DWORD kind = want.Class == L"Button" ? BS_TYPEMASK : want.Class == L"Static" ? SS_TYPEMASK : 0xFFFF;
        EXPECT_EQ(style & kind, want.Style & kind);
        // Checking a radio button gives it WS_TABSTOP (the dialog manager's rule), so
        // the radios' tab stops are checked in the template only.
        const DWORD flags = (want.Style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && want.Class == L"Button"
                                ? WS_GROUP
                                : WS_TABSTOP | WS_GROUP;
        EXPECT_EQ(style & flags, want.Style & flags);
        EXPECT_EQ(::GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_RIGHT, static_cast<LONG>(want.ExStyle));
        // The dialog manager converts position and size each on its own.
        RECT units{want.X, want.Y, want.Cx, want.Cy};
        ::MapDialogRect(Dialog, &units);
        const RECT at{units.left, units.top, units.left + units.right, units.top + units.bottom};
        RECT actual{};
        ::GetWindowRect(child, &actual);
        ::MapWindowPoints(nullptr, Dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, at.left);
        EXPECT_EQ(actual.top, at.top);
        EXPECT_EQ(actual.right, at.right);
        EXPECT_EQ(actual.bottom, at.bottom);
        child = ::GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);
}

TEST_F(SettingsDialogTest, WithNothingStoredShowsTheDefaults) {
    Open();
    EXPECT_TRUE(Checked(IDC_FACE_ANALOG));
    EXPECT_FALSE(Checked(IDC_FACE_7SEG));
    EXPECT_FALSE(Checked(IDC_FACE_TEXT));
    EXPECT_TRUE(Checked(IDC_DISPLAY_SECONDS));
    EXPECT_FALSE(Checked(IDC_DISPLAY_DATE));
    EXPECT_EQ(Position(IDC_GLOW), 25);
    EXPECT_EQ(Position(IDC_AFTERGLOW), 0);
    EXPECT_EQ(::SendDlgItemMessageW(Dialog, IDC_GLOW, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(::SendDlgItemMessageW(Dialog, IDC_GLOW, TBM_GETRANGEMAX, 0, 0), 100);
    EXPECT_EQ(::SendDlgItemMessageW(Dialog, IDC_AFTERGLOW, TBM_GETRANGEMAX, 0, 0), 100);
    EXPECT_EQ(SwatchColor(), 0x00FF00u);
    EXPECT_EQ(Store.Reads, 1);
    EXPECT_EQ(Store.Writes, 0);

    // The swatch as painted on the screen: green inside its outlines.
    ::UpdateWindow(Dialog);
    const HWND swatch = Item(IDC_COLOR);
    RECT r{};
    ::GetClientRect(swatch, &r);
    const HDC dc = ::GetDC(swatch);
    const ::COLORREF centre = ::GetPixel(dc, r.right / 2, r.bottom / 2);
    ::ReleaseDC(swatch, dc);
    EXPECT_EQ(centre, 0x00FF00u);
}

// Stored values outside what the controls can show, and what OK stores back.
struct TRangeCase {
    const char* Name;
    std::uint32_t Stored;
    int ShownRadio;     // for FaceKind
    LRESULT ShownPos;   // for Glow / Afterglow
    std::uint32_t Saved;
};

TEST_F(SettingsDialogTest, OutOfRangeValuesShowAtTheNearestStateAndAreStoredSo) {
    const TRangeCase cases[] = {
        {"FaceKind", 7, IDC_FACE_ANALOG, 0, 0},
        {"FaceKind", static_cast<std::uint32_t>(-1), IDC_FACE_ANALOG, 0, 0},
        {"FaceKind", 1, IDC_FACE_7SEG, 0, 1},
        {"FaceKind", 2, IDC_FACE_TEXT, 0, 2},
        {"Glow", 250, 0, 100, 100},
        {"Glow", static_cast<std::uint32_t>(-5), 0, 0, 0},
        {"Glow", 100, 0, 100, 100},
        {"Afterglow", 101, 0, 100, 100},
        {"Afterglow", 0x80000000u, 0, 0, 0},
    };
    for (const TRangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << " stored as " << static_cast<std::int32_t>(c.Stored));
        Store.Values.clear();
        Store.Values[c.Name] = c.Stored;
        Open();
        if (c.ShownRadio) {
            for (const int radio : {IDC_FACE_ANALOG, IDC_FACE_7SEG, IDC_FACE_TEXT})
                EXPECT_EQ(Checked(radio), radio == c.ShownRadio) << "radio " << radio;
        } else {
            EXPECT_EQ(Position(std::string(c.Name) == "Glow" ? IDC_GLOW : IDC_AFTERGLOW), c.ShownPos);
        }
        Command(IDOK);
        EXPECT_TRUE(Ended());
        EXPECT_EQ(Store.Values.size(), 6u);
        EXPECT_EQ(Store.Values[c.Name], c.Saved);
        ::DestroyWindow(Dialog);
        Dialog = nullptr;
    }
}

TEST_F(SettingsDialogTest, OkStoresWhatTheControlsShow) {
    Open();
    ChangeEverything();
    EXPECT_TRUE(Store.Values.empty());
    Command(IDOK);
    EXPECT_TRUE(Ended());
    const std::map<std::string, std::uint32_t> expected{
        {"FaceKind", 2}, {"DisplayDate", 1}, {"DisplaySeconds", 0},
        {"Glow", 60},    {"Afterglow", 40},  {"Color", 0x00336699}};
    EXPECT_EQ(Store.Values, expected);
    EXPECT_EQ(Store.Writes, 1);
}

TEST_F(SettingsDialogTest, CancelEscAndTheCloseBoxStoreNothing) {
    struct TWay {
        const char* Name;
        void (*Close)(SettingsDialogTest&);
    };
    const TWay ways[] = {
        {"Cancel", [](SettingsDialogTest& t) { t.Command(IDCANCEL); }},
        {"close box", [](SettingsDialogTest& t) { ::SendMessageW(t.Dialog, WM_CLOSE, 0, 0); }},
        // Esc at a control (the trackbar, as if it had the focus); the dialog
        // manager turns it into IDCANCEL.
        {"Esc", [](SettingsDialogTest& t) {
             ::PostMessageW(t.Item(IDC_GLOW), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
             t.Pump();
         }},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        Store.Values = {{"Glow", 80}, {"Color", 0x0000FF}};
        const auto before = Store.Values;
        Store.Writes = 0;
        Open();
        ChangeEverything();
        way.Close(*this);
        EXPECT_TRUE(Ended());
        EXPECT_EQ(Store.Writes, 0);
        EXPECT_EQ(Store.Values, before);
        ::DestroyWindow(Dialog);
        Dialog = nullptr;
    }
}

TEST_F(SettingsDialogTest, CommandsWithANotificationCodeDoNothing) {
    Open();
    Command(IDOK, BN_SETFOCUS);
    Command(IDCANCEL, BN_KILLFOCUS);
    Command(IDC_COLOR, BN_DOUBLECLICKED);
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(Store.Writes, 0);
    // A click on a radio button or check box changes only the control.
    ::SendMessageW(Item(IDC_FACE_7SEG), BM_CLICK, 0, 0);
    EXPECT_TRUE(Checked(IDC_FACE_7SEG));
    EXPECT_FALSE(Checked(IDC_FACE_ANALOG));
    EXPECT_FALSE(Ended());
    EXPECT_EQ(Store.Writes, 0);
}

TEST_F(SettingsDialogTest, ColourChooserGetsSixteenBlackCustomColoursEveryTime) {
    Store.Values["Color"] = 0x00102030;
    Open();
    ChooserConfirms = FALSE;
    Command(IDC_COLOR);
    ChooserConfirms = TRUE;
    ChooserAnswer = 0x00A0B0C0;
    Command(IDC_COLOR);
    ASSERT_EQ(Calls.size(), 2u);
    for (const TChooserCall& call : Calls) {
        EXPECT_EQ(call.Size, sizeof(CHOOSECOLORW));
        EXPECT_EQ(call.Owner, Dialog);
        EXPECT_EQ(call.Flags, 0x103u);
        EXPECT_EQ(call.Custom, std::vector<::COLORREF>(16, 0));
    }
    EXPECT_EQ(Calls[0].Initial, 0x00102030u);
    EXPECT_EQ(Calls[1].Initial, 0x00102030u);  // the cancelled choice left the colour
    EXPECT_EQ(SwatchColor(), 0x00A0B0C0u);
}

// A stored colour is shown, and handed to the chooser, as its low 24 bits
// (what every canvas draws), and OK stores it back unchanged when the user
// picked no other; a colour the chooser returns is stored as it came.
TEST_F(SettingsDialogTest, OkStoresTheLoadedColourUnchangedAndAPickedOneAsPicked) {
    struct TColourCase {
        std::uint32_t Stored;
        ::COLORREF Drawn;
        std::optional<::COLORREF> Picked;  // what the chooser returns; none: not opened
        std::uint32_t Saved;
    };
    const TColourCase cases[] = {
        {0xFF00FF00, 0x0000FF00, std::nullopt, 0xFF00FF00},
        {0xFFFFFFFF, 0x00FFFFFF, std::nullopt, 0xFFFFFFFF},
        {0x80000000, 0, std::nullopt, 0x80000000},
        {0x00336699, 0x00336699, std::nullopt, 0x00336699},
        {0x01204080, 0x00204080, 0x00A0B0C0, 0x00A0B0C0},
        {0xFF00FF00, 0x0000FF00, 0x0000FF00, 0x0000FF00},  // picked as shown: stored as picked
    };
    for (const TColourCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "stored 0x" << c.Stored);
        Store.Values = {{"Color", c.Stored}};
        Calls.clear();
        Open();
        if (c.Picked) {
            ChooserConfirms = TRUE;
            ChooserAnswer = *c.Picked;
            Command(IDC_COLOR);
            ASSERT_EQ(Calls.size(), 1u);
            EXPECT_EQ(Calls[0].Initial, c.Drawn);
        }
        ::UpdateWindow(Dialog);
        const HWND swatch = Item(IDC_COLOR);
        RECT client{};
        ::GetClientRect(swatch, &client);
        const HDC dc = ::GetDC(swatch);
        EXPECT_EQ(::GetPixel(dc, client.right / 2, client.bottom / 2), c.Picked ? DrawnColor(*c.Picked) : c.Drawn);
        ::ReleaseDC(swatch, dc);
        Command(IDOK);
        EXPECT_EQ(Store.Values["Color"], c.Saved);
        ::DestroyWindow(Dialog);
        Dialog = nullptr;
    }
}

// The chooser starts from the colour as shown, also when a cancelled choice
// leaves it as it was.
TEST_F(SettingsDialogTest, TheChooserStartsFromTheLow24BitsOfAStoredColour) {
    Store.Values["Color"] = 0xFF102030;
    Open();
    ChooserConfirms = FALSE;
    Command(IDC_COLOR);
    Command(IDC_COLOR);
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].Initial, 0x00102030u);
    EXPECT_EQ(Calls[1].Initial, 0x00102030u);
    Command(IDOK);
    EXPECT_EQ(Store.Values["Color"], 0xFF102030u);
}

TEST_F(SettingsDialogTest, CancelledChooserKeepsTheColourAndRepaintsTheSwatch) {
    Store.Values["Color"] = 0x000000FF;
    Open();
    ::UpdateWindow(Dialog);
    const HWND swatch = Item(IDC_COLOR);
    RECT pending{};
    ASSERT_FALSE(::GetUpdateRect(swatch, &pending, FALSE));
    ChooserConfirms = FALSE;
    ChooserAnswer = 0x00FFFFFF;  // what the chooser showed when the user cancelled
    Command(IDC_COLOR);
    EXPECT_EQ(SwatchColor(), 0x000000FFu);
    ASSERT_TRUE(::GetUpdateRect(swatch, &pending, FALSE));
    RECT client{};
    ::GetClientRect(swatch, &client);
    EXPECT_TRUE(::EqualRect(&pending, &client));
    ::UpdateWindow(swatch);
    const HDC dc = ::GetDC(swatch);
    EXPECT_EQ(::GetPixel(dc, client.right / 2, client.bottom / 2), 0x000000FFu);
    ::ReleaseDC(swatch, dc);
}

// The swatch drawn into a memory DC through WM_DRAWITEM: the colour, the light
// outline at (left, top)-(right-2, bottom-2) and the dark one, drawn second,
// at (left+1, top+1)-(right-1, bottom-1).
TEST_F(SettingsDialogTest, SwatchHasItsTwoOutlines) {
    Store.Values["Color"] = 0x00204080;
    Open();
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 40, 30);
    ::ReleaseDC(nullptr, screen);
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    const HGDIOBJ brushBefore = ::GetCurrentObject(dc, OBJ_BRUSH);
    const HGDIOBJ penBefore = ::GetCurrentObject(dc, OBJ_PEN);
    RECT all{0, 0, 40, 30};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));

    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = IDC_COLOR;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = ODS_FOCUS | ODS_SELECTED;  // the swatch ignores its state
    item.hwndItem = Item(IDC_COLOR);
    item.hDC = dc;
    item.rcItem = RECT{5, 4, 31, 19};
    ::SendMessageW(Dialog, WM_DRAWITEM, IDC_COLOR, reinterpret_cast<LPARAM>(&item));

    const ::COLORREF light = ::GetSysColor(COLOR_3DLIGHT), dark = ::GetSysColor(COLOR_3DDKSHADOW);
    ASSERT_NE(light, dark);
    const ::COLORREF fill = 0x00204080, white = 0x00FFFFFF;
    struct TPixel { int X, Y; ::COLORREF Want; const char* What; };
    const TPixel pixels[] = {
        {5, 4, light, "light top-left"},       {29, 4, light, "light top-right (right-2)"},
        {5, 17, light, "light bottom-left"},   {15, 4, light, "light top row"},
        {5, 10, light, "light left column"},
        {6, 5, dark, "dark top-left"},         {30, 18, dark, "dark bottom-right"},
        {29, 5, dark, "dark over light where they cross (top right)"},
        {6, 17, dark, "dark over light where they cross (bottom left)"},
        {29, 17, light, "light bottom-right corner"},
        {30, 10, dark, "dark right column"},   {15, 18, dark, "dark bottom row"},
        {30, 4, fill, "fill right of the light outline"}, {5, 18, fill, "fill below the light outline"},
        {15, 10, fill, "fill inside"},         {7, 6, fill, "fill just inside"},
        {4, 4, white, "outside left"},         {31, 10, white, "outside right"},
        {15, 19, white, "outside below"},
    };
    for (const TPixel& p : pixels)
        EXPECT_EQ(::GetPixel(dc, p.X, p.Y), p.Want) << p.What << " at " << p.X << "," << p.Y;

    // The DC comes back as it was given.
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_BRUSH), brushBefore);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PEN), penBefore);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

TEST_F(SettingsDialogTest, OtherOwnerDrawnIdsDrawNothing) {
    Open();
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 10, 10);
    ::ReleaseDC(nullptr, screen);
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, 10, 10};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = IDOK;
    item.hwndItem = Item(IDC_COLOR);
    item.hDC = dc;
    item.rcItem = all;
    ::SendMessageW(Dialog, WM_DRAWITEM, IDOK, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(::GetPixel(dc, 5, 5), 0x00FFFFFFu);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

// ---- The modal run, driven from a timer inside its own message loop ----

// What the watchdog ends a dialog with that the keys did not close.
constexpr INT_PTR EndedByWatchdog = 0x5AFE;

struct TModalDriver {
    static inline std::vector<UINT> Keys;   // keys to press, in order, at the default button
    static inline HWND Seen = nullptr;
    static inline HWND SeenOwner = nullptr;
    static inline HWND ExpectedOwner = nullptr;
    static inline UINT_PTR KeyTimer = 0;
    static inline UINT_PTR Watchdog = 0;
    // The modal dialog of this run: a visible "Settings" window owned by the
    // test's owner window (windows left by other tests are not it).
    static BOOL CALLBACK FindDialog(HWND window, LPARAM) {
        wchar_t text[32];
        if (::GetWindowTextW(window, text, 32) && std::wstring(text) == L"Settings" && ::IsWindowVisible(window) &&
            ::GetWindow(window, GW_OWNER) == ExpectedOwner) {
            Seen = window;
            return FALSE;
        }
        return TRUE;
    }
    static HWND FindTheDialog() {
        Seen = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, 0);
        return Seen;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        const HWND dialog = FindTheDialog();
        if (!dialog) return;
        ::KillTimer(nullptr, KeyTimer);
        KeyTimer = 0;
        SeenOwner = ::GetWindow(dialog, GW_OWNER);
        // Keys go to the default button, as if it had the focus: where the
        // focus really is depends on what earlier windows of the thread left
        // active, and a focused trackbar would keep Enter for itself.
        const HWND button = ::GetDlgItem(dialog, IDOK);
        for (const UINT key : Keys) {
            ::PostMessageW(button, WM_KEYDOWN, key, 1);
            ::PostMessageW(button, WM_KEYUP, key, 0xC0000001);
        }
    }
    // Ends a dialog the keys left open, so that the test fails instead of
    // waiting for ever.
    static void CALLBACK Bite(HWND, UINT, UINT_PTR, DWORD) {
        ::KillTimer(nullptr, Watchdog);
        Watchdog = 0;
        if (const HWND dialog = FindTheDialog()) ::EndDialog(dialog, EndedByWatchdog);
    }
    static void Start() {
        KeyTimer = ::SetTimer(nullptr, 0, 20, Tick);
        Watchdog = ::SetTimer(nullptr, 0, 5000, Bite);
    }
    static void Stop() {
        if (KeyTimer) ::KillTimer(nullptr, KeyTimer);
        if (Watchdog) ::KillTimer(nullptr, Watchdog);
        KeyTimer = Watchdog = 0;
    }
};

TEST_F(SettingsDialogTest, ModalRunEndsWithZeroOnEnterAndOnEsc) {
    // The owner only needs to exist: hidden, it is not a window that Wine
    // with no window manager takes 2 s to destroy once the dialog has given
    // it the activation back.
    const HWND owner = ::CreateWindowExW(0, L"Static", L"owner", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                         nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    const std::unique_ptr<std::remove_pointer_t<HWND>, BOOL(WINAPI*)(HWND)> destroyOwner(owner, ::DestroyWindow);
    struct TCase { UINT Key; int Writes; };
    for (const TCase c : {TCase{VK_ESCAPE, 0}, TCase{VK_RETURN, 1}}) {
        SCOPED_TRACE(c.Key == VK_ESCAPE ? "Esc" : "Enter");
        Store.Writes = 0;
        TModalDriver::Keys = {c.Key};
        TModalDriver::SeenOwner = nullptr;
        TModalDriver::ExpectedOwner = owner;
        TModalDriver::Start();
        const bool started = TModalDriver::KeyTimer != 0 && TModalDriver::Watchdog != 0;
        const INT_PTR result = started ? RunSettingsDialog(owner) : -1;
        TModalDriver::Stop();
        ASSERT_TRUE(started) << "SetTimer failed: " << ::GetLastError();
        EXPECT_NE(result, EndedByWatchdog) << "the dialog did not close on the key";
        EXPECT_EQ(result, 0);
        EXPECT_EQ(TModalDriver::SeenOwner, owner);
        EXPECT_EQ(Store.Writes, c.Writes);
    }
    EXPECT_EQ(Store.Values.size(), 6u);
}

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
}  // namespace lumenface
