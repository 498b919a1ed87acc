// Dialog 101's template, read from the resource as the dialog manager reads
// it, and the dialog's controls as created from it.
#include <cstddef>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "Publisher.h"
#include "SettingsDialogFixture.h"
#include "Text.h"

namespace lumenface::test {
namespace {

// Checks one table of expected controls against two sources: the raw bytes of the dialog resource
// and the child windows of the opened dialog. The first test walks the bytes with TTemplateReader,
// whose position moves on with each read, so even fields of no interest must be read or skipped in
// their place. The second test walks the children in sibling order beside the same table. Row
// order therefore matters to both, and a control added to the dialog needs its row at the same
// place.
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
    // Base stays at the start of the template, because alignment is counted from there, while At
    // moves. The reader knows no length, so the data must hold a complete template.
    explicit TTemplateReader(const BYTE* data) : Base(data), At(data) {}
    WORD Word() { WORD v; std::memcpy(&v, At, 2); At += 2; return v; }
    DWORD Dword() { DWORD v; std::memcpy(&v, At, 4); At += 4; return v; }
    short Short() { return static_cast<short>(Word()); }
    // A string, or an ordinal (0xFFFF, value) given back as "#value".
    std::wstring SzOrOrd() {
        // The first WORD decides the form: 0xFFFF announces an ordinal in the next WORD, 0 is an
        // empty string, and anything else is already the first character. The terminator is
        // consumed too, so "OK" takes three WORDs.
        const WORD first = Word();
        if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
        std::wstring text;
        for (WORD c = first; c != 0; c = Word()) text += static_cast<wchar_t>(c);
        return text;
    }
    // Rounds the offset up to a multiple of 4: from 26 to 28, while 28 stays 28.
    void AlignDword() { At = Base + ((At - Base + 3) & ~std::ptrdiff_t{3}); }
    void Skip(std::size_t bytes) { At += bytes; }

private:
    const BYTE* Base;
    const BYTE* At;
};

// Class names compare without case; the predefined classes may come as ordinals.
bool SameClass(std::wstring nameOrOrdinal, const std::wstring& want) {
    // 128 and 130 are the predefined ordinals of the button and static classes. Other names, such
    // as the trackbar's, are compared as they come.
    if (nameOrOrdinal == L"#128") nameOrOrdinal = L"Button";
    if (nameOrOrdinal == L"#130") nameOrOrdinal = L"Static";
    return ::lstrcmpiW(nameOrOrdinal.c_str(), want.c_str()) == 0;
}

TEST(SettingsTemplate, IsTheExtendedTemplateWithEveryControlAsTabled) {
    const std::span<const BYTE> data = SettingsTemplate();
    ASSERT_FALSE(data.empty());
    TTemplateReader r(data.data());

    EXPECT_EQ(r.Word(), 1);        // dlgVer
    EXPECT_EQ(r.Word(), 0xFFFF);   // signature: extended template
    r.Dword();                     // helpID
    EXPECT_EQ(r.Dword(), 0u);      // exStyle
    // DS_SETFONT matters to the reading as well: it is what puts the point size, weight, style
    // bytes and typeface after the caption, where the reads below look for them.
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

    // The loop reads one record for each row of the table, so with a different count it must not
    // start: it could run past the last record.
    ASSERT_EQ(count, std::size(ExpectedItems));
    for (const TTemplateItem& want : ExpectedItems) {
        SCOPED_TRACE(testing::Message() << "control " << want.Id << " " << WideToUtf8(want.Text));
        // The record before, or the typeface ahead of the first one, ends after a field of
        // variable length, so the position may be off the DWORD boundary.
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
        // The ID is a DWORD here; 0xFFFFFFFF becomes the table's -1.
        EXPECT_EQ(static_cast<int>(r.Dword()), want.Id);
        const std::wstring className = r.SzOrOrd();
        EXPECT_TRUE(SameClass(className, want.Class)) << WideToUtf8(className);
        const std::wstring text = r.SzOrOrd();
        if (want.Id == IDC_PUBLISHER_LINK) EXPECT_EQ(WideToUtf8(text), PublisherUrl);
        else EXPECT_EQ(text, want.Text);
        // The count is read first, which leaves the position just behind it, and then that many
        // bytes are skipped. A count of 0 skips nothing.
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
    // The template gives the client area in dialog units, and their size in pixels depends on the
    // dialog's font, so the dialog itself has to convert them.
    RECT size{0, 0, 281, 102};
    ::MapDialogRect(Dialog, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    HWND child = ::GetWindow(Dialog, GW_CHILD);
    for (const TTemplateItem& want : ExpectedItems) {
        SCOPED_TRACE(testing::Message() << "control " << want.Id << " " << WideToUtf8(want.Text));
        ASSERT_NE(child, nullptr);
        // The cast to short keeps the low 16 bits with their sign, so an ID given back as 65535 or
        // as -1 both compare equal to -1, and 1003 stays 1003.
        EXPECT_EQ(static_cast<int>(static_cast<short>(::GetDlgCtrlID(child))), want.Id);
        wchar_t name[64];
        ::GetClassNameW(child, name, 64);
        EXPECT_TRUE(SameClass(name, want.Class)) << WideToUtf8(name);
        ::GetWindowTextW(child, text, 128);
        if (want.Id == IDC_PUBLISHER_LINK) EXPECT_EQ(WideToUtf8(text), PublisherUrl);
        else EXPECT_EQ(std::wstring(text), want.Text);
        const DWORD style = static_cast<DWORD>(::GetWindowLongW(child, GWL_STYLE));
        // The low bits of a button's or static's style hold a kind number, not separate flags, so
        // they are masked out and compared as a whole. SS_NOTIFY lies outside SS_TYPEMASK and is
        // compared only in the template test. For the trackbars the whole low word counts.
        const DWORD kind = want.Class == L"Button" ? BS_TYPEMASK : want.Class == L"Static" ? SS_TYPEMASK : 0xFFFF;
        EXPECT_EQ(style & kind, want.Style & kind);
        // Checking a radio button gives it WS_TABSTOP (the dialog manager's rule), so
        // the radios' tab stops are checked in the template only.
        const DWORD flags = (want.Style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && want.Class == L"Button"
                                ? WS_GROUP
                                : WS_TABSTOP | WS_GROUP;
        EXPECT_EQ(style & flags, want.Style & flags);
        // Comparing this one bit with the whole ExStyle works because the table holds nothing
        // there but 0 or WS_EX_RIGHT.
        EXPECT_EQ(::GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_RIGHT, static_cast<LONG>(want.ExStyle));
        // The dialog manager converts position and size each on its own.
        RECT units{want.X, want.Y, want.Cx, want.Cy};
        ::MapDialogRect(Dialog, &units);
        // After the mapping, right and bottom still hold a width and a height, so they are added
        // to the corner. Mapping the far corner instead could round to a different pixel.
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
    // No sibling may be left once the table is used up, so an extra control fails here.
    EXPECT_EQ(child, nullptr);
}

}  // namespace
}  // namespace lumenface::test
