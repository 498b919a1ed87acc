// What the settings dialog shows of the stored values and what its OK,
// Cancel, Esc and close box store.
#include <cstdint>
#include <map>
#include <string>

#include "SettingsDialogFixture.h"

namespace lumenface::test {
namespace {

// Opens the settings dialog on a store whose values the test sets, works its controls and closes
// it, then compares the store's values and its read and write counts with what is expected.
// Store.Values is filled before Open() and looked at again once the dialog has ended. Loops that
// open the dialog repeatedly destroy the window and clear Dialog before the next round.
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
    EXPECT_EQ(SwatchCentre(), 0x00FF00u);
}

// Stored values outside what the controls can show, and what OK stores back.
struct TRangeCase {
    const char* Name;
    std::uint32_t Stored;
    // Zero marks a trackbar row, for which the loop checks ShownPos instead of the radio buttons.
    int ShownRadio;     // for FaceKind
    LRESULT ShownPos;   // for Glow / Afterglow
    std::uint32_t Saved;
};

// Glow and Afterglow are clamped as signed numbers, while a face kind out of range falls back to
// 0: Glow 250 shows and saves 100, Afterglow 0x80000000 is negative and gives 0, and FaceKind 7
// gives the analog face, not the last kind.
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
        // One key was stored before Open(), so six now means that OK writes every setting, not
        // only those it found. The check comes before operator[] below, which would add a missing
        // key as 0.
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
    // All six values go out in one counted write.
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
             // The posted key has to pass through the message loop; sent straight to the trackbar,
             // it would not become IDCANCEL.
             t.Pump();
         }},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        // Only two of the six settings are stored, so the map comparison below would also catch a
        // cancel that filled in the others.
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
    // The notification code travels in the high word of WM_COMMAND's wParam and is 0 for a click,
    // so a handler that looked at the ID alone would close the dialog here.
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

}  // namespace
}  // namespace lumenface::test
