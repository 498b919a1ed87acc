// The settings dialog's colour: the chooser it opens, what it hands over
// and takes back, and the swatch it draws.
#include <cstdint>
#include <optional>
#include <vector>

#include "SettingsDialogFixture.h"

namespace lumenface::test {
namespace {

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
        EXPECT_EQ(SwatchCentre(), c.Picked ? DrawnColor(*c.Picked) : c.Drawn);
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
    EXPECT_EQ(SwatchCentre(), 0x000000FFu);
}

// The swatch drawn into a memory DC through WM_DRAWITEM: the colour, the light
// outline at (left, top)-(right-2, bottom-2) and the dark one, drawn second,
// at (left+1, top+1)-(right-1, bottom-1).
// A white bitmap of the screen's format, selected into a memory DC for
// WM_DRAWITEM to draw into.
class TWhiteDC {
public:
    TWhiteDC(int width, int height) {
        const HDC screen = ::GetDC(nullptr);
        Dc = ::CreateCompatibleDC(screen);
        Bitmap = ::CreateCompatibleBitmap(screen, width, height);
        ::ReleaseDC(nullptr, screen);
        Old = ::SelectObject(Dc, Bitmap);
        const RECT all{0, 0, width, height};
        ::FillRect(Dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    ~TWhiteDC() {
        ::SelectObject(Dc, Old);
        ::DeleteObject(Bitmap);
        ::DeleteDC(Dc);
    }
    TWhiteDC(const TWhiteDC&) = delete;
    TWhiteDC& operator=(const TWhiteDC&) = delete;

    HDC Dc = nullptr;

private:
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
};

TEST_F(SettingsDialogTest, SwatchHasItsTwoOutlines) {
    Store.Values["Color"] = 0x00204080;
    Open();
    const TWhiteDC canvas(40, 30);
    const HDC dc = canvas.Dc;
    const HGDIOBJ brushBefore = ::GetCurrentObject(dc, OBJ_BRUSH);
    const HGDIOBJ penBefore = ::GetCurrentObject(dc, OBJ_PEN);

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
}

TEST_F(SettingsDialogTest, OtherOwnerDrawnIdsDrawNothing) {
    Open();
    const TWhiteDC canvas(10, 10);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = IDOK;
    item.hwndItem = Item(IDC_COLOR);
    item.hDC = canvas.Dc;
    item.rcItem = RECT{0, 0, 10, 10};
    ::SendMessageW(Dialog, WM_DRAWITEM, IDOK, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(::GetPixel(canvas.Dc, 5, 5), 0x00FFFFFFu);
}

}  // namespace
}  // namespace lumenface::test
