// The Wayland host on a headless sway with two outputs: the window, the
// saver over every output above a top-layer surface with the keys taken
// from a focused window, its input rules through a virtual pointer, outputs
// coming and going, scale 2, the idle daemon starting it, and bad input.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Before the X11 headers, whose Above macro its members would meet.
#include "TileCover.h"
#include "HostChecks.h"
#include "ScopedEnv.h"
#include "SwaySession.h"
#include "WaylandFixture.h"

namespace lumenface::wayland {
namespace {

namespace fs = std::filesystem;
using e2e::RunCommand;
using e2e::TCommandResult;
using e2e::TProcess;
using e2e::WaitUntil;
using linuxhost::FaceColorOption;
using linuxhost::FaceProblem;


// One commit of a surface, from the protocol log: the buffer attached and
// the damage since the commit before.
struct TCommit {
    std::string Buffer;
    std::vector<TRect> Damage;
};
struct TProtocolLog {
    std::map<std::string, std::vector<TCommit>> Surfaces;  // committed with a buffer, by surface
    int BuffersMade = 0;
};

TProtocolLog ReadProtocolLog(const std::string& text) {
    static const std::regex request(R"(-> (wl_surface@\d+)\.(attach|damage_buffer|commit)\(([^)]*)\))");
    static const std::regex made(R"(-> wl_shm_pool@\d+\.create_buffer\()");
    TProtocolLog log;
    std::map<std::string, TCommit> pending;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, made)) ++log.BuffersMade;
        std::smatch m;
        if (!std::regex_search(line, m, request)) continue;
        TCommit& next = pending[m[1]];
        std::istringstream args(std::regex_replace(m[3].str(), std::regex(","), " "));
        if (m[2] == "attach") {
            args >> next.Buffer;
        } else if (m[2] == "damage_buffer") {
            int x = 0, y = 0, w = 0, h = 0;
            args >> x >> y >> w >> h;
            next.Damage.push_back({x, y, x + w, y + h});
        } else if (!next.Buffer.empty()) {
            log.Surfaces[m[1]].push_back(next);
            next = TCommit{};
        }
    }
    return log;
}

TEST_F(WaylandHost, TheWindowHasItsNamesDrawsTheFaceFollowsItsSizeAndEndsOnQ) {
    TProcess& host = Start({"--face", "analog", "--color", FaceColorOption});
    std::optional<TView> view;
    ASSERT_TRUE(WaitUntil([&] { return (view = FindView(*Sway, "lumenface")).has_value() || !host.Running(); },
                          Generous, 50ms))
        << host.Output();
    EXPECT_EQ(view->Title, "Lumenface");
    // Tiled, it fills the output; floating, it takes the size asked of it.
    EXPECT_EQ(WaitForFace(host, view->Rect, TRect{0, 0, view->Rect.Width(), view->Rect.Height()}), "");
    ASSERT_EQ(Sway->Msg({"[app_id=lumenface]", "floating", "enable,", "resize", "set", "600", "400,", "move",
                         "position", "100", "50"})
                  .ExitCode,
              0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            view = FindView(*Sway, "lumenface");
            return view && view->Rect == TRect{100, 50, 700, 450};
        },
        Generous, 50ms));
    EXPECT_EQ(WaitForFace(host, view->Rect, TRect{0, 0, 600, 400}), "");
    ASSERT_TRUE(Sway->Type({"q"}));
    EXPECT_EQ(host.Wait(Generous), 0) << host.Output();
}

TEST_F(WaylandHost, TheSaverCoversBothOutputsOverATopLayerAndTakesTheKeysFromAFocusedWindow) {
    Others.push_back(std::make_unique<TProcess>(std::vector<std::string>{"swaynag", "-m", "a message on top"}));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto shot = Sway->Shot(TRect{0, 0, OutputWidth, 20});
            return shot && shot->At(OutputWidth / 2, 5) != Background;
        },
        Generous, 50ms))
        << "swaynag never showed";
    OpenFocusedWindow();
    TProcess& saver = StartSaver();
    EXPECT_EQ(WaitForFace(saver, "HEADLESS-1", WholeOutput), "");
    EXPECT_TRUE(WaitForBlack(saver, "HEADLESS-2")) << saver.Output();
    // Where swaynag's bar is, the saver's black above the dial.
    const std::optional<TPicture> top = Sway->Shot(TRect{0, 0, OutputWidth, 40});
    ASSERT_TRUE(top);
    EXPECT_TRUE(AllBlack(*top)) << "swaynag's bar shows over the saver";
    ASSERT_TRUE(Sway->Type({"a"}));
    EXPECT_EQ(saver.Wait(Generous), 0) << saver.Output();
}

// Pointer moves from the anchor, the first position the saver sees: those
// that keep it within 30 pixels, then the one that ends it. Across the edge
// between the outputs the distance is the compositor's, not a jump; on an
// output of scale 2 it counts the compositor's logical pixels, as pointer
// positions come in them (30 of them are 60 device pixels there).
struct TPointerCase {
    const char* Name;
    const char* Start;                   // "at X Y" in the 2560 x 720 layout
    std::vector<std::string> Keeping;    // relative moves, each within 30 of the anchor
    std::string Ending;                  // the move past 30
    const char* Scale = "1";             // HEADLESS-1's
};

class WaylandPointer : public WaylandHost, public ::testing::WithParamInterface<TPointerCase> {};

TEST_P(WaylandPointer, MovesEndTheSaverPastThirtyPixels) {
    const TPointerCase& c = GetParam();
    ASSERT_EQ(Sway->Msg({"output", "HEADLESS-1", "scale", c.Scale}).ExitCode, 0);
    TPointer pointer(Sway->Dir);
    ASSERT_TRUE(pointer.Send(std::string(c.Start) + " 2560 720")) << pointer.Output();
    TProcess& saver = StartSaver();
    ASSERT_EQ(WaitForFace(saver, "HEADLESS-1", WholeOutput), "");
    ASSERT_TRUE(pointer.Send("move 0 0"));
    ASSERT_TRUE(WaitForNewFrames(saver, "HEADLESS-1")) << saver.Output();
    for (const std::string& move : c.Keeping) {
        ASSERT_TRUE(pointer.Send("move " + move));
        EXPECT_TRUE(WaitForNewFrames(saver, "HEADLESS-1")) << "ended by the move " << move << ": " << saver.Output();
    }
    ASSERT_TRUE(pointer.Send("move " + c.Ending));
    EXPECT_EQ(saver.Wait(Generous), 0) << saver.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Moves, WaylandPointer,
    ::testing::Values(
        // 20 across and 10 down is 30; to the left and up, 10 + 20; then 11 + 20.
        TPointerCase{"OnOneOutput", "at 400 300", {"20 10", "-30 -30"}, "-1 0"},
        // From (1270, 300) on HEADLESS-1 to (1290, 300) on HEADLESS-2, then 11 more.
        TPointerCase{"AcrossOutputs", "at 1270 300", {"20 0"}, "11 0"},
        // HEADLESS-1 is 640 x 360 logical pixels at scale 2.
        TPointerCase{"AtScaleTwo", "at 200 200", {"20 10", "-30 -30"}, "-1 0", "2"}),
    [](const auto& info) { return std::string(info.param.Name); });

// An output added while the saver runs is covered; the one --output names
// shows the clock once it is there, the first until then. (sway 1.7 cannot
// take a headless output away: "Failed to commit output"; outputs unplugged
// are tested on its X11 backend.)
TEST_F(WaylandHost, TheSaverFollowsOutputsAddedWhileItRunsAndEndsOnSigterm) {
    TProcess& saver = StartSaver({"--output", "HEADLESS-3"});
    EXPECT_EQ(WaitForFace(saver, "HEADLESS-1", WholeOutput), "");
    EXPECT_TRUE(WaitForBlack(saver, "HEADLESS-2")) << saver.Output();
    ASSERT_EQ(Sway->Msg({"create_output"}).ExitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return Sway->Outputs().size() == 3; }, Generous, 50ms));
    EXPECT_EQ(WaitForFace(saver, "HEADLESS-3", WholeOutput), "");
    EXPECT_TRUE(WaitForBlack(saver, "HEADLESS-1")) << saver.Output();
    EXPECT_TRUE(WaitForBlack(saver, "HEADLESS-2")) << saver.Output();
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(Generous), 0) << saver.Output();
}

// What the saver asks of the compositor, from the protocol log of
// WAYLAND_DEBUG: the clock's surface swaps two buffers made at the start,
// and after the first frame damages only whole tiles of the cover
// (TTileCover::TileSize pixels), less than half of the output.
TEST_F(WaylandHost, FramesSwapTwoBuffersAndDamageOnlyTheChangedTiles) {
    std::optional<TScopedEnv> debug(std::in_place, "WAYLAND_DEBUG", "client");
    TProcess& saver = StartSaver({"--output", "HEADLESS-1"});
    debug.reset();
    ASSERT_EQ(WaitForFace(saver, "HEADLESS-1", WholeOutput), "");
    ASSERT_TRUE(WaitForNewFrames(saver, "HEADLESS-1"));
    ASSERT_TRUE(WaitForNewFrames(saver, "HEADLESS-1"));
    saver.Signal(SIGTERM);
    ASSERT_EQ(saver.Wait(Generous), 0);

    const TProtocolLog log = ReadProtocolLog(saver.Output());
    // The clock's surface is the one committed most.
    const auto clock = std::max_element(log.Surfaces.begin(), log.Surfaces.end(), [](const auto& a, const auto& b) {
        return a.second.size() < b.second.size();
    });
    ASSERT_NE(clock, log.Surfaces.end());
    const std::vector<TCommit>& commits = clock->second;
    ASSERT_GE(commits.size(), 4u) << "too few frames to judge";
    EXPECT_EQ(log.BuffersMade, 3) << "two for the clock, one for the black output";
    std::set<std::string> buffers;
    for (std::size_t i = 0; i < commits.size(); ++i) {
        buffers.insert(commits[i].Buffer);
        if (i > 0) {
            EXPECT_NE(commits[i].Buffer, commits[i - 1].Buffer) << "frame " << i << " reused the shown buffer";
        }
    }
    EXPECT_EQ(buffers.size(), 2u);
    EXPECT_EQ(commits.front().Damage, std::vector<TRect>{WholeOutput});
    std::int64_t damaged = 0;
    for (std::size_t i = 1; i < commits.size(); ++i)
        for (const TRect& r : commits[i].Damage) {
            constexpr std::int32_t T = TTileCover::TileSize;
            EXPECT_TRUE(r.Left % T == 0 && r.Top % T == 0 && (r.Right % T == 0 || r.Right == OutputWidth) &&
                        (r.Bottom % T == 0 || r.Bottom == OutputHeight))
                << "frame " << i << " damages (" << r.Left << ", " << r.Top << ")-(" << r.Right << ", " << r.Bottom
                << "), not whole tiles";
            damaged += static_cast<std::int64_t>(r.Width()) * r.Height();
        }
    // The dial's dots and hands, redrawn with their glow, touch about a third
    // of the output's tiles.
    EXPECT_LT(damaged, static_cast<std::int64_t>(commits.size() - 1) * OutputWidth * OutputHeight / 2)
        << "the frames after the first damage more than half the output each";
}

TEST_F(WaylandHost, AtScaleTwoTheClockIsDrawnAtTheOutputsResolution) {
    TProcess& saver = StartSaver();
    ASSERT_EQ(WaitForFace(saver, "HEADLESS-1", WholeOutput), "");
    const std::optional<TPicture> atOne = Sway->Shot("HEADLESS-1");
    ASSERT_TRUE(atOne);
    const int sharpAtOne = UnevenBlocks(*atOne);
    ASSERT_GT(sharpAtOne, 500) << "the face's edges should cross many 2 x 2 blocks";
    // The same device pixels, half the compositor's units: drawn at half the
    // resolution and enlarged, no block would be uneven.
    ASSERT_EQ(Sway->Msg({"output", "HEADLESS-1", "scale", "2"}).ExitCode, 0);
    int sharpAtTwo = 0;
    std::string problem;
    WaitUntil(
        [&] {
            const auto shot = Sway->Shot("HEADLESS-1");
            if (!shot || shot->Width != OutputWidth) return !saver.Running();
            problem = FaceProblem(*shot, WholeOutput);
            sharpAtTwo = UnevenBlocks(*shot);
            return (problem.empty() && sharpAtTwo * 10 >= sharpAtOne * 9) || !saver.Running();
        },
        Generous, 50ms);
    EXPECT_EQ(problem, "") << saver.Output();
    EXPECT_GE(sharpAtTwo * 10, sharpAtOne * 9) << "uneven 2 x 2 blocks at scale 1: " << sharpAtOne;
}

// The window takes the scale of the output it is on: tiled over an output
// of scale 2, its picture has the output's device pixels.
TEST_F(WaylandHost, TheWindowIsDrawnAtTheScaleOfItsOutput) {
    ASSERT_EQ(Sway->Msg({"output", "HEADLESS-1", "scale", "2"}).ExitCode, 0);
    TProcess& host = Start({"--face", "analog", "--color", FaceColorOption});
    std::string problem = "nothing captured";
    int sharp = 0;
    WaitUntil(
        [&] {
            const auto shot = Sway->Shot("HEADLESS-1");
            if (!shot || shot->Width != OutputWidth) return !host.Running();
            problem = FaceProblem(*shot, WholeOutput);
            sharp = UnevenBlocks(*shot);
            return (problem.empty() && sharp > 500) || !host.Running();
        },
        Generous, 50ms);
    EXPECT_EQ(problem, "") << host.Output();
    EXPECT_GT(sharp, 500) << "drawn at half the resolution and enlarged";
}

TEST_F(WaylandHost, TheIdleDaemonStartsTheSaverAndAKeyEndsIt) {
    const std::string command = std::string(LUMENFACE_HOST_PATH) + " --fullscreen --face analog --color " +
                                FaceColorOption;
    Others.push_back(std::make_unique<TProcess>(std::vector<std::string>{"swayidle", "-w", "timeout", "2", command}));
    TProcess& idle = *Others.back();
    EXPECT_EQ(WaitForFace(idle, "HEADLESS-1", WholeOutput), "") << idle.Output();
    ASSERT_TRUE(Sway->Type({"a"}));
    // The saver gone, the background shows again until the next timeout.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto shot = Sway->Shot("HEADLESS-1");
            return shot && shot->At(OutputWidth / 2, OutputHeight / 2) == Background;
        },
        Generous, 20ms))
        << idle.Output();
}

// Bad input as on X11: nothing to connect to is 1, a bad command line 2,
// each with its message.
TEST(WaylandHostInput, BadInputEndsWithItsCodeAndMessage) {
    struct TCase {
        std::vector<std::string> Args;
        int Code;
        std::string Message;
    };
    const TCase cases[] = {
        {{}, 1, "lumenface: cannot connect to the Wayland display 'lumenface-nowhere'"},
        {{"--fullscreen"}, 1, "lumenface: cannot connect to the Wayland display 'lumenface-nowhere'"},
        {{"--wayland", "--root"}, 2, "lumenface: --wayland: --root names an X11 window"},
        {{"--output", "HEADLESS-1"}, 2, "lumenface: --output: only with --fullscreen"},
        {{"--wayland", "--x11"}, 2, "lumenface: --x11: cannot be combined with --wayland"},
        {{"--waylandx"}, 2, "lumenface: --waylandx: unknown option"},
        {{"--idle", "300"}, 1, "lumenface: cannot connect to the Wayland display 'lumenface-nowhere'"},
        {{"--idle", "300", "--x11"}, 2, "lumenface: --idle: cannot be combined with --x11"},
        {{"--root", "--idle", "300"}, 2, "lumenface: --idle: cannot be combined with --root"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> argv{"env", "WAYLAND_DISPLAY=lumenface-nowhere", "XDG_RUNTIME_DIR=/tmp",
                                      LUMENFACE_HOST_PATH};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        const TCommandResult result = RunCommand(argv, 30s);
        EXPECT_EQ(result.ExitCode, c.Code) << testing::PrintToString(c.Args) << ": " << result.Output;
        EXPECT_NE(result.Output.find(c.Message), std::string::npos)
            << testing::PrintToString(c.Args) << ": " << result.Output;
    }
}

}  // namespace
}  // namespace lumenface::wayland
