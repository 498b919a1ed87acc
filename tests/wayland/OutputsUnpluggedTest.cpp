// Outputs unplugged while the saver runs, on sway's X11 backend (closing an
// output's window there unplugs it): the cover of the output gone is
// destroyed, the clock moves to the output that is now the first (or comes
// to the one --output names when it appears), and the saver goes on by its
// rules, even with no output left for a while.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "WaylandFixture.h"

namespace lumenface::wayland {
namespace {

using e2e::TProcess;
using e2e::WaitUntil;

class OutputsUnplugged : public WaylandHost {
protected:
    OutputsUnplugged() { Backend = TSwayBackend::X11; }

    // The host with its protocol log (WAYLAND_DEBUG) on its output.
    TProcess& StartLoggedSaver(std::vector<std::string> more = {}) {
        const TScopedEnv debug("WAYLAND_DEBUG", "client");
        return StartSaver(std::move(more));
    }
};

// The end of the host's output, where its protocol log makes it long.
std::string Tail(const std::string& output) {
    return output.substr(output.size() - std::min<std::size_t>(output.size(), 3000));
}

// What the host has not let go of the output since its global went away,
// from its protocol log: the output's layer surface, that surface's
// wl_surface, the wl_output itself; empty once all are destroyed.
std::string KeptOfRemovedOutput(const std::string& log, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(log, m, std::regex(R"((wl_output@(\d+))\.name\(")" + name + R"("\))")))
        return "the host never heard of " + name;
    const std::string output = m[1], id = m[2];
    if (!std::regex_search(log, m, std::regex(R"(bind\((\d+), "wl_output", \d+, new id \[unknown\]@)" + id + R"(\))")))
        return "the host never bound " + name;
    const std::size_t removed = log.find("global_remove(" + m[1].str() + ")");
    if (removed == std::string::npos) return "the host never saw " + name + " go";
    const std::regex cover(R"(get_layer_surface\(new id (zwlr_layer_surface_v1@\d+), (wl_surface@\d+), )" + output +
                           ",");
    if (!std::regex_search(log, m, cover)) return "the host made no cover for " + name;
    std::string kept;
    const std::string requests[] = {m[1].str() + ".destroy()", m[2].str() + ".destroy()", output + ".release()"};
    for (const std::string& request : requests)
        if (log.find("-> " + request, removed) == std::string::npos) kept += "no " + request + "; ";
    return kept;
}

bool LetGoOf(TProcess& host, const std::string& output) {
    return WaitUntil([&] { return KeptOfRemovedOutput(host.Output(), output).empty() || !host.Running(); }, Generous,
                     50ms) &&
           KeptOfRemovedOutput(host.Output(), output).empty();
}

// The output the saver started on (with the pointer on it) unplugged, the
// saver then ended by a key or by pointer moves: the first move shows the
// pointer where the compositor put it, which is the anchor now; from there
// 20 across and 10 down is 30, one more down 31.
struct TEnding {
    const char* Name;
    std::vector<std::string> Keeping;
    std::string Ending;  // empty: a key
};

class OutputsUnpluggedEnding : public OutputsUnplugged, public ::testing::WithParamInterface<TEnding> {};

TEST_P(OutputsUnpluggedEnding, TheClockMovesToTheOutputLeftAndTheSaverGoesOnByItsRules) {
    const TEnding& c = GetParam();
    TPointer pointer(Sway->Dir);
    ASSERT_TRUE(pointer.Send("at 400 300 2560 720")) << pointer.Output();
    TProcess& saver = StartLoggedSaver();
    ASSERT_EQ(WaitForFace(saver, "X11-1", WholeOutput), "");
    ASSERT_TRUE(WaitForBlack(saver, "X11-2")) << Tail(saver.Output());
    ASSERT_TRUE(Sway->RemoveOutput("X11-1"));
    EXPECT_EQ(WaitForFace(saver, "X11-2", WholeOutput), "");
    EXPECT_TRUE(LetGoOf(saver, "X11-1")) << KeptOfRemovedOutput(saver.Output(), "X11-1");
    ASSERT_TRUE(WaitForNewFrames(saver, "X11-2")) << "the saver ended: " << Tail(saver.Output());
    for (const std::string& move : c.Keeping) {
        ASSERT_TRUE(pointer.Send("move " + move));
        EXPECT_TRUE(WaitForNewFrames(saver, "X11-2")) << "ended by the move " << move << ": " << Tail(saver.Output());
    }
    if (c.Ending.empty()) ASSERT_TRUE(Sway->Type({"a"}));
    else ASSERT_TRUE(pointer.Send("move " + c.Ending));
    EXPECT_EQ(saver.Wait(Generous), 0) << Tail(saver.Output());
}

INSTANTIATE_TEST_SUITE_P(Endings, OutputsUnpluggedEnding,
                         ::testing::Values(TEnding{"AKey", {}, ""},
                                           TEnding{"PointerPastThirtyPixels", {"1 1", "20 10"}, "0 1"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The output the pointer is on moved by the compositor (120 pixels to the
// right) while the saver runs: the pointer moved with it, not by the user,
// and moves count from its new place.
TEST_F(OutputsUnplugged, AnOutputMovedUnderThePointerIsNoMoveOfTheUsers) {
    TPointer pointer(Sway->Dir);
    ASSERT_TRUE(pointer.Send("at 1600 300 2560 720")) << pointer.Output();
    TProcess& saver = StartLoggedSaver();
    ASSERT_EQ(WaitForFace(saver, "X11-1", WholeOutput), "");
    ASSERT_EQ(Sway->Msg({"output", "X11-2", "position", "1400", "0"}).ExitCode, 0);
    ASSERT_TRUE(WaitForNewFrames(saver, "X11-1")) << Tail(saver.Output());
    ASSERT_TRUE(pointer.Send("move 20 10"));
    EXPECT_TRUE(WaitForNewFrames(saver, "X11-1")) << "ended by 30 pixels: " << Tail(saver.Output());
    ASSERT_TRUE(pointer.Send("move 0 1"));
    EXPECT_EQ(saver.Wait(Generous), 0) << Tail(saver.Output());
}

// Every output gone (the monitors switched off) and a new one come: the
// saver waits with nothing to cover, then shows the clock there, the output
// --output names, which had the clock on the first output until it came.
TEST_F(OutputsUnplugged, TheSaverOutlivesItsLastOutputAndTheNamedOneGetsTheClockWhenItComes) {
    TProcess& saver = StartLoggedSaver({"--output", "X11-3"});
    ASSERT_EQ(WaitForFace(saver, "X11-1", WholeOutput), "");
    ASSERT_TRUE(Sway->RemoveOutput("X11-1"));
    EXPECT_EQ(WaitForFace(saver, "X11-2", WholeOutput), "");
    ASSERT_TRUE(Sway->RemoveOutput("X11-2"));
    EXPECT_TRUE(LetGoOf(saver, "X11-2")) << KeptOfRemovedOutput(saver.Output(), "X11-2");
    ASSERT_TRUE(saver.Running()) << Tail(saver.Output());
    ASSERT_EQ(Sway->Msg({"create_output"}).ExitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return Sway->Outputs() == std::vector<std::string>{"X11-3"}; }, Generous, 50ms));
    EXPECT_EQ(WaitForFace(saver, "X11-3", WholeOutput), "");
    ASSERT_TRUE(Sway->Type({"a"}));
    EXPECT_EQ(saver.Wait(Generous), 0) << Tail(saver.Output());
}

}  // namespace
}  // namespace lumenface::wayland
