// The saver window procedure's answers to input, closing and the cursor,
// through a real window of the saver's class.
#include "SaverWindowFixture.h"

namespace lumenface::test {
namespace {

// One message sent to the saver window in the given mode, with the answer expected from the window
// procedure and whether a WM_CLOSE must then be waiting in the queue. Name only labels a failed
// check.
struct TRowCase {
    const char* Name;
    TSaverMode Mode;
    UINT Message;
    WPARAM WParam;
    LRESULT Result;
    bool ClosePosted;
};

// Input within the grace period: the full-screen saver asks to close (no
// password check yet), the preview swallows it; SC_SCREENSAVE is swallowed in
// both modes, any other system command closes.
const TRowCase InputRows[] = {
    {"key, saver", smSaver, WM_KEYDOWN, VK_SPACE, 0, true},
    {"key, preview", smPreview, WM_KEYDOWN, VK_SPACE, 0, false},
    {"left button, saver", smSaver, WM_LBUTTONDOWN, MK_LBUTTON, 0, true},
    {"left button, preview", smPreview, WM_LBUTTONDOWN, MK_LBUTTON, 0, false},
    {"right button, saver", smSaver, WM_RBUTTONDOWN, MK_RBUTTON, 0, true},
    {"right button, preview", smPreview, WM_RBUTTONDOWN, MK_RBUTTON, 0, false},
    {"middle button, saver", smSaver, WM_MBUTTONDOWN, MK_MBUTTON, 0, true},
    {"middle button, preview", smPreview, WM_MBUTTONDOWN, MK_MBUTTON, 0, false},
    {"wheel, saver", smSaver, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, true},
    {"wheel, preview", smPreview, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, false},
    {"SC_SCREENSAVE, saver", smSaver, WM_SYSCOMMAND, SC_SCREENSAVE, 0, false},
    {"SC_SCREENSAVE, preview", smPreview, WM_SYSCOMMAND, SC_SCREENSAVE, 0, false},
    {"SC_CLOSE, saver", smSaver, WM_SYSCOMMAND, SC_CLOSE, 0, true},
    {"SC_CLOSE, preview", smPreview, WM_SYSCOMMAND, SC_CLOSE, 0, true},
    {"SC_MONITORPOWER, preview", smPreview, WM_SYSCOMMAND, SC_MONITORPOWER, 0, true},
    {"erase background", smSaver, WM_ERASEBKGND, 0, 1, false},
    {"inactive", smSaver, WM_ACTIVATE, WA_INACTIVE, 0, false},
};

TEST_F(SaverWindowProcTest, InputRowsAnswerTheirResultAndCloseOnlyWhereTheyShould) {
    for (const TRowCase& row : InputRows) {
        // The procedure reads the mode from this global, so it has to be set before the row's
        // message is sent.
        SaverMode = row.Mode;
        EXPECT_EQ(Send(row.Message, row.WParam), row.Result) << row.Name;
        // Closing is expected as a posted WM_CLOSE. Taking it from the queue undelivered keeps the
        // one window alive for the rows that follow, which the next check confirms.
        EXPECT_EQ(TakeMessage(Window, WM_CLOSE), row.ClosePosted) << row.Name;
        EXPECT_TRUE(IsWindow(Window)) << row.Name;
        DrainQueue();
    }
}

TEST_F(SaverWindowProcTest, UnlistedMessagesReachTheDefaultProcedure) {
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 3);  // "abc"
    // WM_NCHITTEST takes screen coordinates; the borderless pop-up starts at (0, 0) and is 200 x
    // 150, so (10, 10) lies in its client area.
    EXPECT_EQ(Send(WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTCLIENT);
    // Keys other than key-down are not rows: the default procedure answers 0
    // and nothing closes.
    EXPECT_EQ(Send(WM_KEYUP, VK_SPACE), 0);
    EXPECT_FALSE(TakeMessage(Window, WM_CLOSE));
}

TEST_F(SaverWindowProcTest, CloseDestroysTheWindowAndEndsTheLoopWithCodeZero) {
    // A live frame timer makes the window close in the state it has during a run.
    SetTimer(Window, FrameTimerId, FramePeriodMs, nullptr);
    EXPECT_EQ(Send(WM_CLOSE), 0);
    EXPECT_FALSE(IsWindow(Window));
    MSG quit;
    // WM_QUIT belongs to the thread and not to a window, so it is looked for with a null window;
    // its wParam is the exit code.
    ASSERT_TRUE(TakeMessage(nullptr, WM_QUIT, &quit));
    EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(SaverWindowProcTest, CursorMessagesShowTheInvisibleCursorOnlyWhenLoaded) {
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    // A known visible cursor is set before each step, so that a handler that leaves the cursor
    // alone can be told from one that changes it.
    SetCursor(arrow);
    EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(Window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 0);
    EXPECT_EQ(GetCursor(), arrow);  // none loaded (preview, or no resource)

    // Loaded without LR_SHARED, so the test owns this cursor and destroys it at the end; the
    // system arrow is shared and is not destroyed.
    const HCURSOR invisible = static_cast<HCURSOR>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                                                              IMAGE_CURSOR, 0, 0, 0));
    ASSERT_NE(invisible, nullptr) << "cursor resource 1 is missing";
    InvisibleCursor = invisible;
    EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(Window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 0);
    EXPECT_EQ(GetCursor(), invisible);

    SetCursor(arrow);
    EXPECT_EQ(Send(WM_ACTIVATE, WA_INACTIVE), 0);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(Send(WM_ACTIVATE, WA_ACTIVE), 0);
    EXPECT_EQ(GetCursor(), invisible);

    // The invisible cursor must be neither the current one nor reachable through the global when
    // it is destroyed, hence this order.
    SetCursor(arrow);
    InvisibleCursor = nullptr;
    DestroyCursor(invisible);
}

// The distance is the sum of both axes: 20 + 10 = 30 is still tolerated, while 20 + 11 = 31
// closes, as does 31 along one axis alone.
TEST_F(SaverWindowProcTest, MouseMoveIsMeasuredFromTheMessagesCursorPosition) {
    // Anchors are offsets from the real cursor position, so the cases hold wherever the cursor is,
    // provided it stays still during the test.
    const TPoint at = CurrentMessagePos();
    struct {
        TPoint Anchor;
        TSaverMode Mode;
        bool Closes;
    } cases[] = {
        {{at.X - 20, at.Y - 10}, smSaver, false},  // 30
        {{at.X - 20, at.Y - 11}, smSaver, true},   // 31
        {{at.X + 31, at.Y}, smSaver, true},
        {{at.X + 31, at.Y}, smPreview, false},     // preview ignores movement
        {{at.X, at.Y}, smSaver, false},
    };
    for (const auto& c : cases) {
        SaverMode = c.Mode;
        CursorAnchor = c.Anchor;
        // lParam, far from everything, is not what counts.
        EXPECT_EQ(Send(WM_MOUSEMOVE, 0, MAKELPARAM(1000, 1000)), 0);
        // Removing the request here also keeps it from being counted for the next case.
        EXPECT_EQ(TakeMessage(Window, WM_CLOSE), c.Closes)
            << "anchor (" << c.Anchor.X << ", " << c.Anchor.Y << ") cursor (" << at.X << ", " << at.Y << ")";
    }
}

}  // namespace
}  // namespace lumenface::test
