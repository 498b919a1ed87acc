// lumenface.scr under Wine, as a user and as Windows see it: the full-screen
// window and what ends it, and the preview protocol inside a parent window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <sstream>

#include "Harness.h"

namespace lumenface::e2e {
namespace {

constexpr unsigned long WsPopup = 0x80000000ul;
constexpr unsigned long WsChild = 0x40000000ul;
constexpr unsigned long WsVisible = 0x10000000ul;
constexpr unsigned long WsExTopmost = 0x00000008ul;
constexpr unsigned long WsExToolWindow = 0x00000080ul;

unsigned long Hex(const std::optional<std::string>& text) {
    return text ? std::strtoul(text->c_str(), nullptr, 16) : 0;
}

class FullScreenSaverTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(RequireEnvironment());
        Screen = ScreenSize();
        ASSERT_GT(Screen.Width, 0);
        // Away from the edges, so that relative moves are not clipped.
        XMouseMove(Screen.Width / 2, Screen.Height / 2);
    }

    // Starts the saver with the test's switch (none for "") and waits until
    // its window is ready for input; fills Found with what the helper reports.
    std::unique_ptr<TProcess> Start() {
        std::vector<std::string> args{SaverPath()};
        if (*GetParam() != '\0') args.push_back(GetParam());
        return StartFullScreenSaver(args, &Found);
    }

    void ExpectEndsWithZero(TProcess& saver) {
        const std::optional<int> code = saver.Wait(ExitTimeout);
        ASSERT_TRUE(code.has_value()) << "the saver is still running";
        EXPECT_EQ(*code, 0) << saver.Output();
    }

    TScreenSize Screen{};
    std::string Found;
};

TEST_P(FullScreenSaverTest, CoversTheScreenWithATopmostPopupAndEndsOnAKey) {
    auto saver = Start();
    EXPECT_EQ(Field(Found, "count"), "1") << Found;
    const std::string whole = "0,0," + std::to_string(Screen.Width) + "," + std::to_string(Screen.Height);
    EXPECT_EQ(Field(Found, "screen"), whole) << Found;
    EXPECT_EQ(Field(Found, "window1.rect"), whole) << Found;
    EXPECT_EQ(Field(Found, "window1.visible"), "1");
    const unsigned long style = Hex(Field(Found, "window1.style"));
    const unsigned long exStyle = Hex(Field(Found, "window1.exstyle"));
    EXPECT_EQ(style & (WsPopup | WsChild | WsVisible), WsPopup | WsVisible) << std::hex << style;
    EXPECT_EQ(exStyle & (WsExTopmost | WsExToolWindow), WsExTopmost | WsExToolWindow) << std::hex << exStyle;

    XKey("space");
    ExpectEndsWithZero(*saver);
}

TEST_P(FullScreenSaverTest, EndsOnAClick) {
    auto saver = Start();
    XClick(1);
    ExpectEndsWithZero(*saver);
}

TEST_P(FullScreenSaverTest, MovementOfThirtyIsIgnoredAndThirtyOneEnds) {
    auto saver = Start();
    XMouseMoveRelative(20, 0);
    XMouseMoveRelative(0, 10);  // 20 + 10 = 30 from where it started
    XMouseMoveRelative(-10, 0); // back: still 10 + 10
    // The saver has read the moves once it answers a message again; that they
    // end nothing can only be watched for a while after that.
    const std::string found = RunCommand(WineCommand({HelperPath(), "find-saver"}), StartTimeout).Output;
    EXPECT_EQ(Field(found, "window1.responding"), "1") << found;
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(saver->Running()) << "30 pixels ended the saver";

    XMouseMoveRelative(10, 1);  // 20 + 11 = 31
    ExpectEndsWithZero(*saver);
}

INSTANTIATE_TEST_SUITE_P(Switches, FullScreenSaverTest, ::testing::Values("", "/s"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param == '\0' ? "NoArgument" : "SlashS");
                         });

// The helper makes the parent window and starts the preview itself, so that
// both live on the same Windows desktop; it reports what it saw.
std::string RunPreview(const std::string& scenario) {
    const TCommandResult r =
        RunCommand(WineCommand({HelperPath(), "preview", WindowsPath(SaverPath()), scenario}), 3 * StartTimeout);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    return r.Output;
}

void ExpectChildFillsTheParent(const std::string& report) {
    ASSERT_EQ(Field(report, "child"), "found") << report;
    EXPECT_EQ(Field(report, "parent.client"), "0,0,152,112") << report;
    EXPECT_EQ(Field(report, "child.rect"), "0,0,152,112") << report;
    EXPECT_EQ(Field(report, "child.parent_is_ours"), "1") << report;
    const unsigned long style = Hex(Field(report, "child.style"));
    EXPECT_EQ(style & (WsPopup | WsChild | WsVisible), WsChild | WsVisible) << std::hex << style;
}

TEST(PreviewTest, IgnoresInputAndEndsOnASystemCommand) {
    ASSERT_TRUE(RequireEnvironment());
    const std::string report = RunPreview("input");
    ExpectChildFillsTheParent(report);
    EXPECT_EQ(Field(report, "input_taken"), "1") << report;
    EXPECT_EQ(Field(report, "running_after_input"), "1") << report;
    EXPECT_EQ(Field(report, "child_after_input"), "1") << report;
    EXPECT_EQ(Field(report, "exit"), "0") << report;
}

TEST(PreviewTest, EndsWhenTheParentIsDestroyed) {
    ASSERT_TRUE(RequireEnvironment());
    const std::string report = RunPreview("destroy-parent");
    ExpectChildFillsTheParent(report);
    EXPECT_EQ(Field(report, "exit"), "0") << report;
}

// Killing the parent's process destroys the parent without a WM_DESTROY
// for the preview, a child window of another process.
TEST(PreviewTest, EndsWhenTheParentsProcessIsKilled) {
    ASSERT_TRUE(RequireEnvironment());
    const TCommandResult r =
        RunCommand(WineCommand({HelperPath(), "preview-killed-parent", WindowsPath(SaverPath())}), 3 * StartTimeout);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    ASSERT_EQ(Field(r.Output, "child"), "found") << r.Output;
    EXPECT_EQ(Field(r.Output, "parent.killed"), "1") << r.Output;
    EXPECT_EQ(Field(r.Output, "exit"), "0") << r.Output;
}

TEST(PreviewTest, AParentWithAnEmptyClientAreaEndsAtOnceWithZero) {
    ASSERT_TRUE(RequireEnvironment());
    const TCommandResult r =
        RunCommand(WineCommand({HelperPath(), "preview-empty-parent", WindowsPath(SaverPath())}), 3 * StartTimeout);
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_EQ(Field(r.Output, "parent.client"), "0,0,0,0") << r.Output;
    EXPECT_EQ(Field(r.Output, "exit"), "0") << r.Output;
}

// "/p" with no handle, or one that is not a number, gives handle 0: a
// full-screen pop-up that keeps running, ignores input and ends only on a
// system command.
TEST(PreviewTest, WithoutAUsableHandleRunsFullScreenIgnoringInput) {
    ASSERT_TRUE(RequireEnvironment());
    const TScreenSize screen = ScreenSize();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{SaverPath(), "/p"}, std::vector<std::string>{SaverPath(), "/p", "notanumber"}}) {
        const std::string line = args.size() > 2 ? "/p " + args[2] : "/p";
        SCOPED_TRACE(line);
        XMouseMove(screen.Width / 2, screen.Height / 2);
        std::string found;
        auto saver = StartFullScreenSaver(args, &found);
        ASSERT_TRUE(saver->Running()) << saver->Output();
        const unsigned long style = Hex(Field(found, "window1.style"));
        EXPECT_EQ(style & (WsPopup | WsChild | WsVisible), WsPopup | WsVisible) << std::hex << style;
        // The parent watch took handle 0 for a parent that had gone and
        // ended the run on its first ticks; ten seconds hold fifty of them.
        std::this_thread::sleep_for(10s);
        ASSERT_TRUE(saver->Running()) << line << " ended by itself within 10 s";
        XKey("space");
        XClick(1);
        XMouseMoveRelative(200, 100);
        found = RunCommand(WineCommand({HelperPath(), "find-saver"}), StartTimeout).Output;
        EXPECT_EQ(Field(found, "window1.responding"), "1") << found;
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(saver->Running()) << "input ended " << line;

        const TCommandResult close = RunCommand(WineCommand({HelperPath(), "close-saver"}), StartTimeout);
        EXPECT_EQ(Field(close.Output, "closed"), "1") << close.Output;
        const std::optional<int> code = saver->Wait(ExitTimeout);
        ASSERT_TRUE(code.has_value()) << "SC_CLOSE did not end " << line;
        EXPECT_EQ(*code, 0) << saver->Output();
    }
}

TEST(PreviewTest, AHandleNamingNoWindowEndsAtOnce) {
    ASSERT_TRUE(RequireEnvironment());
    for (const char* handle : {"12345", "0x7FFFFFF0", "-2"}) {
        TProcess saver(WineCommand({SaverPath(), "/p", handle}));
        const std::optional<int> code = saver.Wait(ExitTimeout);
        ASSERT_TRUE(code.has_value()) << "/p " << handle << " is still running";
        EXPECT_EQ(*code, 0) << "/p " << handle << ": " << saver.Output();
    }
}

}  // namespace
}  // namespace lumenface::e2e
