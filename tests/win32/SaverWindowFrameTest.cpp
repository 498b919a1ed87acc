// The saver window's frame timer: what each tick invalidates, and how a
// preview's tick ends the run once its parent is gone.
#include "SaverWindowFixture.h"

namespace lumenface::test {
namespace {

TEST_F(SaverWindowProcTest, FrameTimerInvalidatesTheClockOnly) {
    ValidateRect(Window, nullptr);
    EXPECT_EQ(Send(WM_TIMER, 1), 0);  // not the frame timer
    EXPECT_FALSE(GetUpdateRect(Window, nullptr, FALSE));

    EXPECT_EQ(Send(WM_TIMER, FrameTimerId), 0);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(Window, &update, FALSE));
    EXPECT_EQ(update.left, 40);
    EXPECT_EQ(update.top, 30);
    EXPECT_EQ(update.right, 140);
    EXPECT_EQ(update.bottom, 110);
}

// A preview whose handle was 0 (missing, or not a number) is a full-screen
// pop-up with no parent: its frame ticks draw and never end it.
TEST_F(SaverWindowProcTest, PreviewWithoutAParentKeepsRunningOnFrameTicks) {
    SaverMode = smPreview;
    ParentWindow = nullptr;
    for (int tick = 0; tick < 3; ++tick) {
        ValidateRect(Window, nullptr);
        EXPECT_EQ(Send(WM_TIMER, FrameTimerId), 0);
        EXPECT_TRUE(IsWindow(Window)) << "tick " << tick;
        EXPECT_TRUE(GetUpdateRect(Window, nullptr, FALSE)) << "tick " << tick << ": the clock was not invalidated";
        EXPECT_FALSE(TakeMessage(nullptr, WM_QUIT)) << "tick " << tick;
        DrainQueue();
    }
}

// A preview's parent can go without a WM_DESTROY reaching the preview (its
// process was killed): each frame tick ends the run once the parent is no
// longer a window, and only then.
TEST_F(SaverWindowProcTest, PreviewFrameTickEndsTheRunOnceTheParentIsGone) {
    const HWND parent = CreateWindowExW(0, SaverClassName, L"parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    SaverMode = smPreview;
    ParentWindow = parent;
    SetTimer(Window, FrameTimerId, FramePeriodMs, nullptr);
    ValidateRect(Window, nullptr);
    EXPECT_EQ(Send(WM_TIMER, FrameTimerId), 0);
    EXPECT_TRUE(IsWindow(Window));
    EXPECT_TRUE(GetUpdateRect(Window, nullptr, FALSE)) << "the clock was not invalidated";
    EXPECT_FALSE(TakeMessage(nullptr, WM_QUIT));

    DestroyWindow(parent);
    DrainQueue();
    MSG stray;
    PeekMessageW(&stray, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // the parent's own WM_DESTROY
    EXPECT_EQ(Send(WM_TIMER, FrameTimerId), 0);
    EXPECT_FALSE(IsWindow(Window));
    MSG quit;
    ASSERT_TRUE(TakeMessage(nullptr, WM_QUIT, &quit));
    EXPECT_EQ(quit.wParam, 0u);
    ParentWindow = nullptr;
}

// The full-screen saver's frame tick never looks at a parent.
TEST_F(SaverWindowProcTest, FullScreenFrameTickIgnoresTheParentHandle) {
    ParentWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFFFFF0));
    ASSERT_FALSE(IsWindow(ParentWindow));
    EXPECT_EQ(Send(WM_TIMER, FrameTimerId), 0);
    EXPECT_TRUE(IsWindow(Window));
    ParentWindow = nullptr;
}

}  // namespace
}  // namespace lumenface::test
