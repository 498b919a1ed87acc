// lumenface.scr /s under Wine on an X server with several monitors, which
// Wine reports as Windows monitors with the primary at (0, 0): the window
// covers the whole virtual screen, the monitor at negative x included; the
// clock is on the primary monitor and everything else black; movement is
// measured wherever the pointer rests; a display change made through the
// Windows display settings is followed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "HostChecks.h"
#include "HostWaits.h"
#include "MonitorLayout.h"

namespace lumenface::monitors {
namespace {

using namespace std::chrono_literals;
using e2e::Field;
using e2e::RunCommand;
using e2e::TProcess;
using e2e::WaitUntil;
using e2e::WineCommand;

const std::string FaceColorRef = "0xFF8020";  // linuxhost::FaceColor as a COLORREF

TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

std::string WineRect(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// Wine's virtual screen for the layout: the monitors' box, with the primary
// monitor's corner at (0, 0).
TRect VirtualScreen(const TLayout& layout) {
    const TRect primary = layout.Primary()->Rect;
    return Moved(layout.Bounds(), -primary.Left, -primary.Top);
}

class SaverOnMonitors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Saved.emplace(); }
    static void TearDownTestSuite() {
        Saved->Restore();
        Saved.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(e2e::RequireEnvironment());
        Monitors.emplace();
        ASSERT_EQ(Monitors->Problem, "");
        if (!Layout) Layout = Monitors->Initial;
        ASSERT_TRUE(ApplyLayout(Monitors->Dpy, *Layout));
        // Wine reads the monitors when its first process starts: a fresh
        // start sees this layout, not one an earlier test changed.
        RunCommand({"wineserver", "-k"}, e2e::ExitTimeout);
        e2e::WaitWineIdle();
        e2e::RegDeleteKey(e2e::SettingsKey);  // the analog face, no date
        ASSERT_TRUE(e2e::RegAdd(e2e::SettingsKey, "Color", "REG_DWORD", FaceColorRef));
    }
    void TearDown() override {
        Saver.reset();
        RunCommand({"wineserver", "-k"}, e2e::ExitTimeout);
        e2e::WaitWineIdle();
        if (Monitors && Monitors->Dpy && Layout) {
            EXPECT_TRUE(ApplyLayout(Monitors->Dpy, *Layout));
        }
    }

    Display* Dpy() const { return Monitors->Dpy; }
    Window Root() const { return DefaultRootWindow(Monitors->Dpy); }

    void StartSaver(TPoint pointer) {
        linuxhost::MovePointer(Dpy(), pointer.X, pointer.Y);
        Saver = e2e::StartFullScreenSaver({e2e::SaverPath(), "/s"}, &Found);
        ASSERT_TRUE(Saver->Running()) << Saver->Output();
    }

    // What is wrong with how the saver shows the layout; empty once nothing
    // is: its window covers Wine's virtual screen, which is the monitors'
    // box; the face is on the primary monitor and the rest of the window black.
    std::string ShowProblem(const TLayout& layout) {
        const std::string found = RunCommand(WineCommand({e2e::HelperPath(), "find-saver"}), e2e::StartTimeout).Output;
        const std::string virtualScreen = WineRect(VirtualScreen(layout));
        if (Field(found, "screen") != virtualScreen) return "Wine's virtual screen is not " + virtualScreen + ": " + found;
        if (Field(found, "window1.rect") != virtualScreen) return "the window does not cover it: " + found;
        return PrimaryOnlyProblem(Dpy(), layout, layout.Bounds());  // the window
    }

    std::string FollowProblem(const TLayout& layout) {
        std::string problem;
        WaitUntil(
            [&] {
                problem = ShowProblem(layout);
                return problem.empty() || !Saver->Running();
            },
            e2e::StartTimeout, 100ms);
        if (!Saver->Running()) problem += " (the saver ended: " + Saver->Output() + ")";
        return problem.empty() ? "" : problem + " on " + Describe(layout);
    }

    void EndWithAKey() {
        e2e::XKey("space");
        const std::optional<int> code = Saver->Wait(e2e::ExitTimeout);
        ASSERT_TRUE(code.has_value()) << "the saver is still running";
        EXPECT_EQ(*code, 0) << Saver->Output();
    }

    static inline std::optional<e2e::TSavedSettings> Saved;
    static inline std::optional<TLayout> Layout;
    std::optional<TMonitorsDisplay> Monitors;
    std::unique_ptr<TProcess> Saver;
    std::string Found;
};

TEST_F(SaverOnMonitors, CoversEveryMonitorWithTheClockOnThePrimaryAndTheRestBlack) {
    ASSERT_LT(VirtualScreen(*Layout).Left, 0) << "a monitor left of the primary: " << Describe(*Layout);
    StartSaver(Centre(Layout->Primary()->Rect));
    EXPECT_EQ(FollowProblem(*Layout), "");
    EndWithAKey();
}

// Thirty pixels of movement keep the saver and thirty-one end it, on the
// primary monitor and on the one left of it, where Windows' coordinates are
// negative.
TEST_F(SaverOnMonitors, CountsMovementOnThePrimaryAndAtNegativeCoordinates) {
    for (const TMonitor* monitor : {Layout->Primary(), Layout->At(0, 0)}) {
        ASSERT_NE(monitor, nullptr) << Describe(*Layout);
        SCOPED_TRACE(monitor->Output);
        const TPoint start = Centre(monitor->Rect);
        StartSaver(start);
        ASSERT_EQ(FollowProblem(*Layout), "");
        linuxhost::MovePointer(Dpy(), start.X + 20, start.Y + 10);  // 30
        EXPECT_TRUE(linuxhost::WaitForNewFrames(Dpy(), Root(), *Saver)) << "ended by 30 pixels: " << Saver->Output();
        linuxhost::MovePointer(Dpy(), start.X - 10, start.Y - 20);  // 30 the other way
        EXPECT_TRUE(linuxhost::WaitForNewFrames(Dpy(), Root(), *Saver)) << "ended by 30 pixels: " << Saver->Output();
        linuxhost::MovePointer(Dpy(), start.X + 20, start.Y + 11);  // 31
        const std::optional<int> code = Saver->Wait(e2e::ExitTimeout);
        ASSERT_TRUE(code.has_value()) << "31 pixels did not end it";
        EXPECT_EQ(*code, 0) << Saver->Output();
        Saver.reset();
    }
}

// The primary monitor's mode changed through the Windows display settings:
// Wine lays the monitors out again and announces it; the window covers the
// new virtual screen and the clock the new primary monitor.
TEST_F(SaverOnMonitors, FollowsADisplayChange) {
    // Wine's change of mode moves the pointer (seen: from (1792, 384) to
    // (2079, 384), from (640, 400) and from (1380, 100) to the primary
    // monitor's left edge), which would end the saver; on that edge it
    // stays where it is.
    const TRect& primary = Layout->Primary()->Rect;
    StartSaver({primary.Left, primary.Top + 100});
    ASSERT_EQ(FollowProblem(*Layout), "");
    const e2e::TCommandResult change =
        RunCommand(WineCommand({e2e::HelperPath(), "display-mode", "800", "600"}), e2e::StartTimeout);
    ASSERT_EQ(change.ExitCode, 0) << change.Output;
    const std::optional<TLayout> changed = WaitForLayout(
        Dpy(), [](const TLayout& l) { return l.Primary() && l.Primary()->Rect.Width() == 800; });
    ASSERT_TRUE(changed && changed->Primary() && changed->Primary()->Rect.Width() == 800)
        << (changed ? Describe(*changed) : "no layout");
    EXPECT_EQ(FollowProblem(*changed), "") << "after the change to 800 x 600";
    EndWithAKey();
}

}  // namespace
}  // namespace lumenface::monitors
