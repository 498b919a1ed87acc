// The Wayland host's saver on weston, which offers no layer shell: a
// full-screen toplevel on each output, the clock on the primary one and
// black on the other above weston's panel, ended by input
// through weston's own seat (XTest on the X11 backend's windows) and by
// SIGTERM, and drawn at the device resolution of a scale-2 output; and the
// window, placed by weston's shell, closed by its keys.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "HostChecks.h"
#include "HostRuns.h"
#include "ScreenWaits.h"
#include "WestonSession.h"

namespace lumenface::wayland {
namespace {

namespace fs = std::filesystem;
using e2e::TProcess;

class Weston : public ::testing::Test {
protected:
    void SetUp() override { StartSession(1); }
    void StartSession(int scale) {
        ASSERT_TRUE(fs::exists(LUMENFACE_HOST_PATH)) << LUMENFACE_HOST_PATH << " was not built";
        Session = std::make_unique<TWestonSession>(scale);
        ASSERT_EQ(Session->Problem(), "");
        Config.emplace("XDG_CONFIG_HOME", (Session->Dir / "config-home").c_str());
    }
    void TearDown() override {
        Hosts.Clear();
        Config.reset();
        Session.reset();
    }
    TShooter Of(const std::string& output) {
        return [this, output] { return Session->Shot(output); };
    }
    // The whole output at the session's scale.
    static TRect Whole(int scale = 1) { return {0, 0, OutputWidth * scale, OutputHeight * scale}; }

    std::unique_ptr<TWestonSession> Session;
    std::optional<TScopedEnv> Config;
    THostRuns Hosts;
};

// Where the clock goes and how the saver is ended.
struct TCoverCase {
    const char* Name;
    std::vector<std::string> Args;
    const char* Clock;  // the output with the clock
    const char* Black;  // the other
    bool ByKey;         // a key ends it, else SIGTERM
};

class WestonCover : public Weston, public ::testing::WithParamInterface<TCoverCase> {};

// The pointer rests over the black output, where the shell showed its cursor.
TEST_P(WestonCover, TheClockIsOnThePrimaryOutputAndTheOtherIsBlackAboveThePanel) {
    const TCoverCase& c = GetParam();
    Session->MovePointer(OutputWidth + OutputWidth / 2, OutputHeight / 2);
    TProcess& saver = Hosts.StartSaver(c.Args);
    EXPECT_EQ(WaitForFace(Of(c.Clock), saver, Whole()), "");
    EXPECT_TRUE(WaitForBlack(Of(c.Black), saver)) << saver.Output();
    if (c.ByKey) Session->PressKey("a");
    else saver.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(Generous), 0) << saver.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WestonCover,
    ::testing::Values(TCoverCase{"FirstOutputEndedByAKey", {}, TWestonSession::First, TWestonSession::Second, true},
                      // weston's wl_output (version 3) has no name: xdg-output's names it.
                      TCoverCase{"NamedOutputEndedBySigterm", {"--output", "screen1"}, TWestonSession::Second,
                                 TWestonSession::First, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The window: weston's shell places it on an output of its choice, at the
// size it asks for (960 x 540); its face fills it, and q or Escape closes it.
class WestonWindow : public Weston, public ::testing::WithParamInterface<const char*> {};

// The smallest rectangle holding every black pixel of the picture below
// the shell's panel: the window's, as the background has none.
std::optional<TRect> BlackArea(const TPicture& picture, int panel) {
    std::optional<TRect> area;
    for (int y = panel; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            if (picture.At(x, y) != 0) continue;
            if (!area) area = TRect{x, y, x + 1, y + 1};
            area->Left = std::min(area->Left, x);
            area->Right = std::max(area->Right, x + 1);
            area->Top = std::min(area->Top, y);
            area->Bottom = std::max(area->Bottom, y + 1);
        }
    return area;
}

TEST_P(WestonWindow, ShowsTheFaceAtItsSizeAndClosesOnItsKey) {
    // The pointer's sprite (black edged) on the panel, out of the way.
    Session->MovePointer(0, 0);
    TProcess& window = Hosts.Start({"--face", "analog", "--color", linuxhost::FaceColorOption});
    std::string problem = "nothing captured";
    std::optional<TRect> area;
    e2e::WaitUntil(
        [&] {
            problem = "no window of 960 x 540 shows";
            for (const char* output : {TWestonSession::First, TWestonSession::Second}) {
                const std::optional<TPicture> shot = Session->Shot(output);
                area = shot ? BlackArea(*shot, Session->PanelHeight()) : std::nullopt;
                if (!area) continue;
                if (area->Width() == 960 && area->Height() == 540) problem = linuxhost::FaceProblem(*shot, *area);
                else problem += "; " + std::string(output) + " shows black over " + std::to_string(area->Width()) +
                                " x " + std::to_string(area->Height()) + " at " + std::to_string(area->Left) + ", " +
                                std::to_string(area->Top);
                if (problem.empty()) break;
            }
            return problem.empty() || !window.Running();
        },
        Generous, 50ms);
    EXPECT_EQ(problem, "") << window.Output();
    Session->PressKey(GetParam());
    EXPECT_EQ(window.Wait(Generous), 0) << window.Output();
}

INSTANTIATE_TEST_SUITE_P(Keys, WestonWindow, ::testing::Values("q", "Escape"));

// Pointer positions from the anchor, the first one the saver sees: those
// within 30 pixels keep it, the next ends it; across the edge between the
// outputs the distance is weston's.
struct TPointerCase {
    const char* Name;
    TPoint Start;
    std::vector<TPoint> Keeping;
    TPoint Ending;
};

class WestonPointer : public Weston, public ::testing::WithParamInterface<TPointerCase> {};

TEST_P(WestonPointer, MovesEndTheSaverPastThirtyPixels) {
    const TPointerCase& c = GetParam();
    Session->MovePointer(c.Start.X, c.Start.Y);
    TProcess& saver = Hosts.StartSaver();
    ASSERT_EQ(WaitForFace(Of(TWestonSession::First), saver, Whole()), "");
    // The surfaces came under the resting pointer: its place is the anchor.
    ASSERT_TRUE(WaitForNewFrames(Of(TWestonSession::First), saver)) << saver.Output();
    for (const TPoint& at : c.Keeping) {
        Session->MovePointer(at.X, at.Y);
        EXPECT_TRUE(WaitForNewFrames(Of(TWestonSession::First), saver))
            << "ended at (" << at.X << ", " << at.Y << "): " << saver.Output();
    }
    Session->MovePointer(c.Ending.X, c.Ending.Y);
    EXPECT_EQ(saver.Wait(Generous), 0) << saver.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Moves, WestonPointer,
    ::testing::Values(
        // 20 across and 10 down is 30; 10 left and 20 up, 30; then 31 left.
        TPointerCase{"OnOneOutput", {400, 300}, {{420, 310}, {390, 280}}, {369, 300}},
        // From (1270, 300) on screen0 to (1300, 300) on screen1, then 31.
        TPointerCase{"AcrossOutputs", {1270, 300}, {{1300, 300}}, {1301, 300}}),
    [](const auto& info) { return std::string(info.param.Name); });

// At scale 2 the clock has the output's device pixels: its hour dots are
// those lumenface-snap draws at that size, pixel for pixel, as they are not
// when drawn at half the resolution and enlarged.
TEST_F(Weston, AtScaleTwoTheClockIsDrawnAtTheOutputsResolution) {
    Session.reset();
    StartSession(2);
    const fs::path reference = Session->Dir / "reference.png";
    const e2e::TCommandResult snap = e2e::RunCommand({LUMENFACE_SNAP_PATH, "--face", "analog", "--color",
                                                      linuxhost::FaceColorOption, "--size", "2560x1440", "--out",
                                                      reference.string()});
    ASSERT_EQ(snap.ExitCode, 0) << snap.Output;
    const std::optional<TPicture> expected = ReadPng(reference);
    ASSERT_TRUE(expected);
    TProcess& saver = Hosts.StartSaver();
    EXPECT_EQ(WaitForFace(Of(TWestonSession::First), saver, Whole(2)), "");
    EXPECT_TRUE(WaitForBlack(Of(TWestonSession::Second), saver)) << saver.Output();
    const std::optional<TPicture> shot = Session->Shot(TWestonSession::First);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->Width, expected->Width);
    EXPECT_GE(linuxhost::SameHourDots(*shot, *expected, Whole(2)), 9) << "drawn at half the resolution and enlarged";
}

}  // namespace
}  // namespace lumenface::wayland
