// The Linux host's --fullscreen and --root on an X server with several
// monitors: the clock on RandR's primary monitor, every other monitor and
// every part of the screen on none black, movement measured wherever the
// pointer rests, and a RandR change (a monitor made primary, turned off or
// added) followed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostChecks.h"
#include "HostWaits.h"
#include "MonitorLayout.h"
#include "ScopedEnv.h"

namespace lumenface::monitors {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::TProcess;
using e2e::WaitUntil;
using linuxhost::FaceColorOption;

constexpr auto Generous = 30s;  // an upper bound on a busy machine, never a wait

TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

class HostOnMonitors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(LUMENFACE_HOST_PATH)) << LUMENFACE_HOST_PATH << " was not built";
        Monitors.emplace();
        ASSERT_EQ(Monitors->Problem, "");
        if (!Layout) Layout = Monitors->Initial;  // as the server started, for every test to put back
        ASSERT_TRUE(ApplyLayout(Monitors->Dpy, *Layout));
        std::string pattern = (fs::temp_directory_path() / "lumenface-monitors-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        Config.emplace("XDG_CONFIG_HOME", (Dir / "config").c_str());  // never the user's own settings
        DaemonWindow.emplace("XSCREENSAVER_WINDOW", nullptr);
    }
    void TearDown() override {
        Host.reset();
        if (Monitors && Monitors->Dpy && Layout) {
            EXPECT_TRUE(ApplyLayout(Monitors->Dpy, *Layout));
        }
        if (!Dir.empty()) fs::remove_all(Dir);
    }

    Display* Dpy() const { return Monitors->Dpy; }
    Window Root() const { return DefaultRootWindow(Monitors->Dpy); }

    void StartHost(const std::string& mode, TPoint pointer) {
        linuxhost::MovePointer(Dpy(), pointer.X, pointer.Y);
        Host = std::make_unique<TProcess>(
            std::vector<std::string>{LUMENFACE_HOST_PATH, mode, "--color", FaceColorOption});
        ASSERT_TRUE(Host->Started());
    }

    // What is wrong with how the host shows the layout; empty once nothing
    // is: in full screen its window covers the whole screen; the face is on
    // the primary monitor, and the rest of the screen is black.
    std::string FollowProblem(const TLayout& layout, bool fullScreen) {
        std::string problem;
        WaitUntil(
            [&] {
                problem = ShowProblem(layout, fullScreen);
                return problem.empty() || !Host->Running();
            },
            Generous, 50ms);
        if (!Host->Running()) problem += " (the host ended: " + Host->Output() + ")";
        return problem.empty() ? "" : problem + " on " + Describe(layout);
    }

    std::string ShowProblem(const TLayout& layout, bool fullScreen) {
        if (fullScreen) {
            const Window window = linuxhost::FindByClass(Dpy(), "lumenface");
            const auto info = window ? linuxhost::WindowInfo(Dpy(), window) : std::nullopt;
            if (!info || !info->Viewable) return "no window of the host is mapped";
            if (info->X != 0 || info->Y != 0 || info->Width != layout.Width || info->Height != layout.Height)
                return "the window is at " + Describe({info->X, info->Y, info->X + info->Width, info->Y + info->Height});
        }
        return PrimaryOnlyProblem(Dpy(), layout, {0, 0, layout.Width, layout.Height});
    }

    std::optional<TMonitorsDisplay> Monitors;
    static inline std::optional<TLayout> Layout;
    fs::path Dir;
    std::optional<TScopedEnv> Config;
    std::optional<TScopedEnv> DaemonWindow;
    std::unique_ptr<TProcess> Host;
};

// What the tests rely on in the server's layout.
TEST_F(HostOnMonitors, TheLayoutHasThePrimaryBetweenMonitorsOfOtherSizesOneOfThemLowerNotFirst) {
    const TLayout& layout = *Layout;
    const TRect primary = layout.Primary()->Rect;
    EXPECT_GT(primary.Left, layout.Bounds().Left) << Describe(layout);
    EXPECT_LT(primary.Right, layout.Bounds().Right) << Describe(layout);
    bool lower = false;
    for (std::size_t i = 0; i < layout.Monitors.size(); ++i) {
        lower = lower || layout.Monitors[i].Rect.Top > 0;
        for (std::size_t j = i + 1; j < layout.Monitors.size(); ++j)
            EXPECT_NE(layout.Monitors[i].Rect.Width(), layout.Monitors[j].Rect.Width()) << Describe(layout);
    }
    EXPECT_TRUE(lower) << Describe(layout);
    // The dummy driver's outputs come in the order of their names: a host
    // that took the first one showing a picture for the primary would miss.
    EXPECT_NE(layout.Primary()->Output, "DUMMY0") << Describe(layout);
    EXPECT_EQ(layout.Bounds(), (TRect{0, 0, layout.Width, layout.Height})) << "the monitors cover the screen's box";
}

class HostModesOnMonitors : public HostOnMonitors, public ::testing::WithParamInterface<const char*> {
protected:
    bool FullScreen() const { return std::string(GetParam()) == "--fullscreen"; }
};

TEST_P(HostModesOnMonitors, DrawTheClockOnThePrimaryMonitorAndTheRestBlack) {
    StartHost(GetParam(), Centre(Layout->Primary()->Rect));
    EXPECT_EQ(FollowProblem(*Layout, FullScreen()), "");
}

// A RandR change, as a user makes it with xrandr; the pointer rests on the
// primary monitor, which no change moves, so no change moves the pointer.
struct TChange {
    const char* What;
    std::vector<std::vector<std::string>> Runs;  // xrandr argument lists, in turn
    bool (*Done)(const TLayout&);
};

const TChange Changes[] = {
    {"the right monitor made primary",
     {{"--output", "DUMMY2", "--primary"}},
     [](const TLayout& l) { return l.Primary() && l.Primary()->Output == "DUMMY2"; }},
    {"the right monitor turned off",
     {{"--output", "DUMMY2", "--off"}},
     [](const TLayout& l) { return !l.Find("DUMMY2") && l.Monitors.size() == 2; }},
    {"a monitor added at the right",
     {{"--addmode", "DUMMY3", "800x600"}, {"--fb", "3904x800", "--output", "DUMMY3", "--mode", "800x600", "--pos", "3104x0"}},
     [](const TLayout& l) { return l.Find("DUMMY3") && l.Width == 3904; }},
};

TEST_P(HostModesOnMonitors, FollowARandRChange) {
    for (const TChange& change : Changes) {
        SCOPED_TRACE(change.What);
        ASSERT_TRUE(ApplyLayout(Dpy(), *Layout));
        StartHost(GetParam(), Centre(Layout->Primary()->Rect));
        ASSERT_EQ(FollowProblem(*Layout, FullScreen()), "") << "before the change";
        for (const std::vector<std::string>& run : change.Runs) ASSERT_TRUE(XRandr(run));
        const std::optional<TLayout> changed = WaitForLayout(Dpy(), change.Done);
        ASSERT_TRUE(changed && change.Done(*changed)) << (changed ? Describe(*changed) : "no layout");
        EXPECT_EQ(FollowProblem(*changed, FullScreen()), "") << "after the change";
        Host.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HostModesOnMonitors, ::testing::Values("--fullscreen", "--root"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param + 2) == "fullscreen" ? "FullScreen" : "Root";
                         });

// Thirty pixels of movement keep the saver and thirty-one end it, on the
// primary monitor and on the one left of it.
TEST_F(HostOnMonitors, FullScreenCountsMovementOnEveryMonitor) {
    for (const TMonitor* monitor : {Layout->Primary(), Layout->At(0, 0)}) {
        ASSERT_NE(monitor, nullptr) << Describe(*Layout);
        SCOPED_TRACE(monitor->Output);
        const TPoint start = Centre(monitor->Rect);
        StartHost("--fullscreen", start);
        ASSERT_EQ(FollowProblem(*Layout, true), "");
        linuxhost::MovePointer(Dpy(), start.X + 20, start.Y + 10);  // 30
        EXPECT_TRUE(linuxhost::WaitForNewFrames(Dpy(), Root(), *Host)) << "ended by 30 pixels: " << Host->Output();
        linuxhost::MovePointer(Dpy(), start.X - 10, start.Y - 20);  // 30 the other way
        EXPECT_TRUE(linuxhost::WaitForNewFrames(Dpy(), Root(), *Host)) << "ended by 30 pixels: " << Host->Output();
        linuxhost::MovePointer(Dpy(), start.X + 20, start.Y + 11);  // 31
        EXPECT_EQ(Host->Wait(Generous), 0) << "31 pixels did not end it: " << Host->Output();
        Host.reset();
    }
}

}  // namespace
}  // namespace lumenface::monitors
