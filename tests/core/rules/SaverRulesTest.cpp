/*
 * Checks the decisions a screen saver makes apart from the platform: where its window and clock
 * go, whether the cursor has moved far enough, whether the grace period is over, how a close
 * request proceeds and what each window message leads to. Most are plain functions, fed numbers
 * and compared with expected results. RequestClose needs a platform, so a fake host supplies the
 * tick count, the cursor and the password answer and counts what is asked of it. The fixture keeps
 * the anchor and the guard between calls, because RequestClose changes both.
 */
#include "SaverRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace lumenface {
namespace {

// Packs a position as a mouse message's lParam carries it: x in the low 16 bits, y in the high 16.
// The mask keeps the sign bits of a negative x out of y's half, so (-1280, 0) gives 0x0000FB00. y
// needs no mask, since the shift drops its upper bits.
std::uint32_t Pack(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(x) & 0xFFFF) | (static_cast<std::uint32_t>(y) << 16);
}

TEST(SaverGeometryTest, SingleMonitorCoversTheScreen) {
    // The six numbers are the virtual screen's left, top, width and height, then the primary
    // monitor's width and height. The rectangles that come back hold left, top, right and bottom.
    const TSaverGeometry g = FullScreenGeometry({0, 0, 1024, 768, 1024, 768});
    EXPECT_EQ(g.WindowRect, (TRect{0, 0, 1024, 768}));
    EXPECT_EQ(g.ScreenRect, (TRect{0, 0, 1024, 768}));
    EXPECT_EQ(g.ClockRect, (TRect{0, 0, 1024, 768}));
}

TEST(SaverGeometryTest, SecondaryMonitorOnTheLeftPutsTheClockRightOfIt) {
    // 1280 px secondary left of a 1024 x 768 primary, tops aligned.
    const TSaverGeometry g = FullScreenGeometry({-1280, 0, 2304, 1024, 1024, 768});
    // The right edge is left plus width: -1280 + 2304 = 1024.
    EXPECT_EQ(g.WindowRect, (TRect{-1280, 0, 1024, 1024}));
    EXPECT_EQ(g.ScreenRect, (TRect{0, 0, 1024, 768}));
    // The clock's rectangle is the primary monitor measured from the window's corner: 0 - (-1280)
    // = 1280 on the left, 1280 + 1024 = 2304 on the right. Its height stays the primary's 768, not
    // the window's 1024.
    EXPECT_EQ(g.ClockRect, (TRect{1280, 0, 2304, 768}));
}

TEST(SaverGeometryTest, MonitorAboveShiftsTheClockDown) {
    const TSaverGeometry g = FullScreenGeometry({0, -600, 1920, 1680, 1920, 1080});
    EXPECT_EQ(g.WindowRect, (TRect{0, -600, 1920, 1080}));
    // The same shift downwards: the top is 0 - (-600) = 600, the bottom 600 + 1080 = 1680.
    EXPECT_EQ(g.ClockRect, (TRect{0, 600, 1920, 1680}));
}

TEST(SaverGeometryTest, NoVirtualScreenMetricsFallsBackToThePrimary) {
    // A virtual screen of zero width and height counts as unknown, so the primary's 800 x 600
    // serves for the window as well.
    const TSaverGeometry g = FullScreenGeometry({0, 0, 0, 0, 800, 600});
    EXPECT_EQ(g.WindowRect, (TRect{0, 0, 800, 600}));
    EXPECT_EQ(g.ClockRect, (TRect{0, 0, 800, 600}));
}

TEST(SaverGeometryTest, PreviewFillsTheParentAtTheOrigin) {
    // Only the parent's size matters. Its position of 300, 200 drops out, because a child window
    // is placed relative to its parent.
    const TSaverGeometry g = PreviewGeometry({300, 200, 452, 312});  // 152 x 112
    EXPECT_EQ(g.WindowRect, (TRect{0, 0, 152, 112}));
    EXPECT_EQ(g.ScreenRect, (TRect{0, 0, 152, 112}));
    EXPECT_EQ(g.ClockRect, (TRect{0, 0, 152, 112}));
}

struct TMoveCase {
    TPoint Anchor;
    TPoint At;
    bool Far;
};

TEST(CursorMovedFarTest, SumOfDistancesMustExceedThirty) {
    // The rows with negative coordinates also need the packed halves read as signed: -1250 taken
    // as unsigned would be 64286, far from any anchor here.
    const TMoveCase cases[] = {
        {{100, 100}, {100, 100}, false},
        {{100, 100}, {120, 110}, false},  // 20 + 10 = 30
        {{100, 100}, {120, 111}, true},   // 20 + 11 = 31
        {{100, 100}, {80, 89}, true},     // the other direction
        {{100, 100}, {122, 122}, true},   // straight line 31.1, sum 44
        {{100, 100}, {121, 121}, true},   // straight line 29.7: the sum counts
        {{100, 100}, {131, 100}, true},
        {{100, 100}, {130, 100}, false},
        {{-1280, 0}, {-1250, 0}, false},  // left monitor: 30
        {{-1280, 0}, {-1311, 0}, true},   // 31
        {{-10, -10}, {10, 0}, false},     // across zero: 20 + 10
        {{-10, -10}, {10, 1}, true},      // 20 + 11
        {{0, -300}, {0, -331}, true},     // above the primary
    };
    for (const TMoveCase& c : cases) {
        EXPECT_EQ(CursorMovedFar(Pack(c.At.X, c.At.Y), c.Anchor), c.Far)
            << "anchor (" << c.Anchor.X << ", " << c.Anchor.Y << ") at (" << c.At.X << ", " << c.At.Y << ")";
    }
}

TEST(CursorMovedFarTest, EachHalfIsSignExtendedOnItsOwn) {
    // x = -1 must not borrow into y, and y = -1 fills the high half.
    EXPECT_FALSE(CursorMovedFar(0x0000FFFFu, {-1, 0}));
    EXPECT_FALSE(CursorMovedFar(0xFFFF0000u, {0, -1}));
    EXPECT_FALSE(CursorMovedFar(0xFFFFFFFFu, {-1, -1}));
    // The anchor's x works out at 39, so the cursor at -1 is 40 away, over the limit of 30.
    EXPECT_TRUE(CursorMovedFar(0x0000FFFFu, {65535 - 65536 + 40, 0}));
}

TEST(GracePeriodTest, CountsAcrossTheTickWrap) {
    // Elapsed time is the unsigned difference of the two ticks, which stays right when the counter
    // wraps: 100 - (0xFFFFFFFF - 5000) is 5101. The period is over only after more than 7000 ms.
    EXPECT_FALSE(GracePeriodOver(1000, 1000));
    EXPECT_FALSE(GracePeriodOver(8000, 1000));  // exactly 7000
    EXPECT_TRUE(GracePeriodOver(8001, 1000));
    EXPECT_FALSE(GracePeriodOver(100, 0xFFFFFFFFu - 5000));  // 5101 ms across the wrap
    EXPECT_TRUE(GracePeriodOver(2000, 0xFFFFFFFFu - 5000));  // 7001 ms across the wrap
    // The longest possible difference. Read as signed it would be -1 and look like no time at all.
    EXPECT_TRUE(GracePeriodOver(0xFFFFFFFFu, 0));
}

// Records what RequestClose asks of the platform; the password check can be
// given any behaviour, including re-entering RequestClose.
class TFakeCloseHost : public TCloseHost {
public:
    std::uint32_t Now = 0;
    TPoint Cursor{0, 0};
    // Accepts by default; a test that needs a refusal, a nested request or an exception puts its
    // own function here.
    std::function<bool()> Check = [] { return true; };
    int Checks = 0;
    int Posts = 0;

    std::uint32_t TickCount() override { return Now; }
    TPoint CursorPos() override { return Cursor; }
    bool VerifySaverPassword() override {
        // Counted before Check runs, so a check that throws or calls back in is counted too.
        ++Checks;
        return Check();
    }
    // Only counts the request. Nothing is closed, so a test can go on sending requests.
    void PostClose() override { ++Posts; }
};

class RequestCloseTest : public ::testing::Test {
protected:
    TFakeCloseHost Host;
    TPoint Anchor{500, 400};
    // 4096 ticks before the wrap, so StartTick + 7000 is 2904.
    std::uint32_t StartTick = 0xFFFFF000u;  // the grace period spans the wrap
    bool Guard = false;

    void Request(TSaverMode mode = smSaver) { RequestClose(mode, Host, Anchor, StartTick, Guard); }
};

TEST_F(RequestCloseTest, WithinTheGracePeriodClosesWithoutAskingForThePassword) {
    // The check would refuse, so a posted close shows that it was not consulted.
    Host.Check = [] { return false; };
    Host.Now = StartTick + 7000;  // wraps to a small tick count
    Request();
    EXPECT_EQ(Host.Checks, 0);
    EXPECT_EQ(Host.Posts, 1);
    EXPECT_FALSE(Guard);
}

TEST_F(RequestCloseTest, AfterTheGracePeriodARefusedPasswordKeepsRunningAndMovesTheAnchor) {
    Host.Check = [] { return false; };
    Host.Now = StartTick + 7001;
    Host.Cursor = {10, -20};
    Request();
    EXPECT_EQ(Host.Checks, 1);
    EXPECT_EQ(Host.Posts, 0);
    // After a refusal the anchor is where the cursor is now, so later movement is measured from
    // there and not from 500, 400.
    EXPECT_EQ(Anchor, (TPoint{10, -20}));
    EXPECT_FALSE(Guard);
}

TEST_F(RequestCloseTest, AfterTheGracePeriodAnAcceptedPasswordCloses) {
    Host.Now = StartTick + 60000;
    Host.Cursor = {1, 1};
    Request();
    EXPECT_EQ(Host.Checks, 1);
    EXPECT_EQ(Host.Posts, 1);
    // The cursor was put elsewhere on purpose: an unchanged anchor shows that acceptance does not
    // move it.
    EXPECT_EQ(Anchor, (TPoint{500, 400}));
}

TEST_F(RequestCloseTest, PreviewNeverAsksForThePassword) {
    Host.Check = [] { return false; };
    Host.Now = StartTick + 60000;
    Request(smPreview);
    EXPECT_EQ(Host.Checks, 0);
    EXPECT_EQ(Host.Posts, 1);
}

TEST_F(RequestCloseTest, ARequestDuringThePasswordCheckDoesNothing) {
    Host.Now = StartTick + 8000;
    bool guardSeen = false;
    // Runs while the outer request is still waiting for its answer. The guard must be set before
    // the check starts, or each nested request would call the check again without end.
    Host.Check = [&] {
        guardSeen = Guard;
        Request();  // input delivered by the dialog's own message loop
        Request();
        return false;
    };
    Request();
    EXPECT_TRUE(guardSeen);
    EXPECT_EQ(Host.Checks, 1);
    EXPECT_EQ(Host.Posts, 0);
    EXPECT_FALSE(Guard);
}

TEST_F(RequestCloseTest, GuardIsClearedWhenTheCheckThrows) {
    Host.Now = StartTick + 8000;
    // The return type has to be written out: a body that only throws would deduce void, which does
    // not fit a function returning bool.
    Host.Check = []() -> bool { throw std::runtime_error("dialog failed"); };
    EXPECT_THROW(Request(), std::runtime_error);
    // A guard left set would turn every later request into one that does nothing, and the saver
    // could no longer be closed.
    EXPECT_FALSE(Guard);
    EXPECT_EQ(Host.Posts, 0);

    Host.Check = [] { return true; };
    Request();  // the next request works again
    EXPECT_EQ(Host.Posts, 1);
}

struct TMessageCase {
    std::uint32_t Message;
    std::uintptr_t WParam;
    TSaverMode Mode;
    TSaverAction Action;
    std::int32_t Result;
};

TEST(SaverMessageTableTest, EveryRowDecidesActionAndResult) {
    using A = TSaverAction;
    // None means the message is dealt with and Result is the answer, whereas Default passes it on.
    // Activate looks at the low 16 bits of wParam only, so 0x00010000 counts as inactive.
    // SysCommand compares the whole value, so 0xF141 still requests a close. Timer reacts to id 0
    // alone. EraseBkgnd answers 1, which tells the platform that the background needs no erasing.
    const TMessageCase cases[] = {
        {msg::Destroy, 0, smSaver, A::EndLoop, 0},
        {msg::Destroy, 0, smPreview, A::EndLoop, 0},
        {msg::Activate, 1, smSaver, A::ShowCursor, 0},           // WA_ACTIVE
        {msg::Activate, 2, smPreview, A::ShowCursor, 0},         // WA_CLICKACTIVE
        {msg::Activate, 0x00010000, smSaver, A::None, 0},        // inactive, minimised flag above
        {msg::Activate, 0, smSaver, A::None, 0},
        {msg::Paint, 0, smSaver, A::PaintClock, 0},
        {msg::Close, 0, smPreview, A::DestroyWindow, 0},
        {msg::EraseBkgnd, 0, smSaver, A::None, 1},
        {msg::EraseBkgnd, 0, smPreview, A::None, 1},
        {msg::SetCursor, 0, smSaver, A::ShowCursor, 0},
        {msg::KeyDown, 'A', smSaver, A::RequestClose, 0},
        {msg::KeyDown, 'A', smPreview, A::None, 0},
        {msg::LButtonDown, 1, smSaver, A::RequestClose, 0},
        {msg::LButtonDown, 1, smPreview, A::None, 0},
        {msg::RButtonDown, 2, smSaver, A::RequestClose, 0},
        {msg::RButtonDown, 2, smPreview, A::None, 0},
        {msg::MButtonDown, 16, smSaver, A::RequestClose, 0},
        {msg::MButtonDown, 16, smPreview, A::None, 0},
        {msg::MouseWheel, 0x00780000, smSaver, A::RequestClose, 0},
        {msg::MouseWheel, 0x00780000, smPreview, A::None, 0},
        {msg::SysCommand, 0xF060, smSaver, A::RequestClose, 0},  // SC_CLOSE
        {msg::SysCommand, 0xF060, smPreview, A::RequestClose, 0},
        {msg::SysCommand, 0xF140, smSaver, A::None, 0},          // SC_SCREENSAVE swallowed
        {msg::SysCommand, 0xF140, smPreview, A::None, 0},
        {msg::SysCommand, 0xF141, smSaver, A::RequestClose, 0},  // compared whole
        {msg::SysCommand, 0x1F140, smPreview, A::RequestClose, 0},
        {msg::Timer, 0, smSaver, A::FrameTick, 0},
        {msg::Timer, 0, smPreview, A::FrameTick, 0},
        {msg::Timer, 1, smSaver, A::None, 0},
        {msg::DisplayChange, 32, smSaver, A::FollowDisplay, 0},  // bits per pixel; the size in lParam
        {msg::DisplayChange, 32, smPreview, A::Default, 0},  // the preview follows its parent
        {msg::MouseMove, 0, smSaver, A::CloseIfMovedFar, 0},
        {msg::MouseMove, 0, smPreview, A::None, 0},
    };
    for (const TMessageCase& c : cases) {
        const TMessageDecision d = DecideMessage(c.Message, c.WParam, c.Mode);
        EXPECT_EQ(d.Action, c.Action) << std::hex << "message 0x" << c.Message << " wParam 0x" << c.WParam
                                      << " mode " << int(c.Mode);
        EXPECT_EQ(d.Result, c.Result) << std::hex << "message 0x" << c.Message;
    }
}

TEST(SaverMessageTableTest, UnlistedMessagesGoToTheDefaultProcedure) {
    // Key releases, characters and system keys are among these, so they do not request a close in
    // either mode.
    for (std::uint32_t message : {0x0001u /* WM_CREATE */, 0x0102u /* WM_CHAR */, 0x0101u /* WM_KEYUP */,
                                  0x0202u /* WM_LBUTTONUP */, 0x0104u /* WM_SYSKEYDOWN */, 0x0400u}) {
        EXPECT_EQ(DecideMessage(message, 0, smSaver).Action, TSaverAction::Default) << std::hex << message;
        EXPECT_EQ(DecideMessage(message, 0, smPreview).Action, TSaverAction::Default) << std::hex << message;
    }
}

TEST(SaverMessageTableTest, EachMessageHasOneRow) {
    // Starting j after i compares each pair once and never a row with itself. With two rows for
    // one message, the decision would depend on which one was found.
    for (std::size_t i = 0; i < SaverMessageTable.size(); ++i)
        for (std::size_t j = i + 1; j < SaverMessageTable.size(); ++j)
            EXPECT_NE(SaverMessageTable[i].Message, SaverMessageTable[j].Message) << i << " " << j;
}

}  // namespace
}  // namespace lumenface
