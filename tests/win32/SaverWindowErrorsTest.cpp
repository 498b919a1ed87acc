// An error in a window handler goes to the debug log, and the next message
// is handled; the log's lines as written.
#include <string>

#include "Handles.h"
#include "SaverWindowFixture.h"

namespace lumenface::test {
namespace {

TEST_F(SaverWindowProcTest, AnErrorInAHandlerIsLoggedAndTheNextMessageIsHandled) {
    TProbeRenderer& probe = InstallProbe();
    probe.Behaviour = TPaintBehaviour::ThrowOSError;
    InvalidateRect(Window, nullptr, FALSE);
    EXPECT_EQ(Send(WM_PAINT), 0);
    ASSERT_EQ(LogLines.size(), 1u);
    EXPECT_EQ(LogLines[0], L"<scr> Exception in WndProc: System Error.  Code: 5.\r\nAccess is denied.");
    // The paint was ended although Paint raised: the window is valid again.
    EXPECT_FALSE(GetUpdateRect(Window, nullptr, FALSE));

    probe.Behaviour = TPaintBehaviour::ThrowOther;
    const TWindowDC dc(Window);
    EXPECT_EQ(Send(WM_PAINT, reinterpret_cast<WPARAM>(dc.Get())), 0);
    ASSERT_EQ(LogLines.size(), 2u);
    EXPECT_EQ(LogLines[1], L"<scr> Exception in WndProc: unknown error");

    probe.Behaviour = TPaintBehaviour::Record;
    EXPECT_EQ(Send(WM_ERASEBKGND), 1);
    InvalidateRect(Window, nullptr, FALSE);
    EXPECT_EQ(Send(WM_PAINT), 0);
    EXPECT_EQ(probe.Targets.size(), 3u);
    EXPECT_EQ(LogLines.size(), 2u);
    EXPECT_EQ(Send(WM_KEYDOWN, VK_SPACE), 0);
    EXPECT_TRUE(TakeMessage(Window, WM_CLOSE));
}

TEST(DebugLogTest, LinesArePrefixedAndNothingIsAppended) {
    LogLines.clear();
    const TDebugSink previous = SetDebugSink(CaptureLog);
    DebugOut("plain");
    DebugOutFmt("%s=%d", "value", -12);
    DebugOutFmt("%s", std::string(5000, 'x').c_str());  // longer than any fixed buffer
    DebugOutFmt("caf\xC3\xA9");
    SetDebugSink(previous);
    ASSERT_EQ(LogLines.size(), 4u);
    EXPECT_EQ(LogLines[0], L"<scr> plain");
    EXPECT_EQ(LogLines[1], L"<scr> value=-12");
    EXPECT_EQ(LogLines[2], L"<scr> " + std::wstring(5000, L'x'));
    EXPECT_EQ(LogLines[3], L"<scr> caf\u00E9");
}

}  // namespace
}  // namespace lumenface::test
