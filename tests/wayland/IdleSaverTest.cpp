// lumenface --idle on a headless sway, which offers org_kde_kwin_idle: the
// saver over both outputs once the seat is idle, ended by a key and by 31
// pixels of pointer movement, shown again after each next idle; SIGTERM and
// SIGINT end it while it waits and while the saver shows, the compositor's
// end with 1; while it waits it has asked for no surface. On weston, which
// offers no idle protocol, it ends with 1 and says so.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "KWinSession.h"
#include "WaylandFixture.h"

namespace lumenface::wayland {
namespace {

namespace fs = std::filesystem;
using e2e::TProcess;
using e2e::WaitUntil;

class IdleSaver : public WaylandHost {
protected:
    TProcess& StartIdle(const std::string& seconds) {
        return Start({"--idle", seconds, "--face", "analog", "--color", linuxhost::FaceColorOption});
    }
    // Waits until the saver is gone from the first output and stays gone
    // for five looks in a row while the daemon runs on. The pointer moves a
    // pixel to and fro all the while: input, so no idle may come (and a pixel
    // from the anchor cannot end the saver).
    bool WaitForTheSaverToEnd(TProcess& idle, TPointer& pointer) {
        int moves = 0, looks = 0;
        const bool gone = WaitUntil(
            [&] {
                pointer.Send(++moves % 2 ? "move 1 0" : "move -1 0");
                const auto shot = Sway->Shot("HEADLESS-1");
                const bool background = shot && shot->At(OutputWidth / 2, OutputHeight / 2) == Background;
                looks = background ? looks + 1 : 0;
                return looks >= 5 || !idle.Running();
            },
            Generous, 20ms);
        return gone && idle.Running();
    }
    // Waits until the saver shows: the face on the first output, the second black.
    void ExpectTheSaver(TProcess& idle, const std::string& when) {
        EXPECT_EQ(WaitForFace(idle, "HEADLESS-1", WholeOutput), "") << when;
        EXPECT_TRUE(WaitForBlack(idle, "HEADLESS-2")) << when << ": " << idle.Output();
    }
};

TEST_F(IdleSaver, ShowsTheSaverOnEachIdleUntilAKeyOrThirtyOnePixelsEndIt) {
    TPointer pointer(Sway->Dir);
    ASSERT_TRUE(pointer.Send("at 400 300 2560 720")) << pointer.Output();
    TProcess& idle = StartIdle("2");
    ExpectTheSaver(idle, "after the first idle");
    TProcess key(Sway->TypeCommand({"a"}));
    ASSERT_TRUE(WaitForTheSaverToEnd(idle, pointer)) << "a key did not end the saver: " << idle.Output();

    ExpectTheSaver(idle, "after the next idle");
    // The anchor, then 30 pixels that keep it and one more that ends it.
    ASSERT_TRUE(pointer.Send("move 0 0"));
    ASSERT_TRUE(WaitForNewFrames(idle, "HEADLESS-1")) << idle.Output();
    ASSERT_TRUE(pointer.Send("move 20 10"));
    EXPECT_TRUE(WaitForNewFrames(idle, "HEADLESS-1")) << "30 pixels ended the saver: " << idle.Output();
    ASSERT_TRUE(pointer.Send("move 1 0"));
    ASSERT_TRUE(WaitForTheSaverToEnd(idle, pointer)) << "31 pixels did not end the saver: " << idle.Output();

    ExpectTheSaver(idle, "after the third idle");
    idle.Signal(SIGTERM);
    EXPECT_EQ(idle.Wait(Generous), 0) << "SIGTERM while the saver shows: " << idle.Output();
}

// While it waits it has told the compositor of the idle time it wants and
// asked for nothing else: no surface, no buffer, no frame. SIGTERM and
// SIGINT end the wait with 0; the compositor going away ends it with 1.
TEST_F(IdleSaver, EndsOnASignalOrTheCompositorsEndWhileItWaitsHavingMadeNoSurface) {
    struct TCase {
        const char* Name;
        std::function<void(TProcess&)> End;
        int Code;
        std::string Message;
    };
    const TCase cases[] = {
        {"SIGTERM", [](TProcess& idle) { idle.Signal(SIGTERM); }, 0, ""},
        {"SIGINT", [](TProcess& idle) { idle.Signal(SIGINT); }, 0, ""},
        // Last: the session is gone after it.
        {"sway's exit", [&](TProcess&) { Sway->Msg({"exit"}); }, 1,
         "lumenface: the Wayland compositor closed the connection"},
    };
    const std::regex arm(
        R"(-> org_kde_kwin_idle@\d+\.get_idle_timeout\(new id org_kde_kwin_idle_timeout@\d+, wl_seat@\d+, 3600000\))");
    for (const TCase& c : cases) {
        std::optional<TScopedEnv> debug(std::in_place, "WAYLAND_DEBUG", "client");
        TProcess& idle = StartIdle("3600");
        debug.reset();
        ASSERT_TRUE(WaitUntil([&] { return std::regex_search(idle.Output(), arm) || !idle.Running(); }, Generous,
                              20ms))
            << c.Name << ": " << idle.Output();
        ASSERT_TRUE(idle.Running()) << c.Name << ": " << idle.Output();
        c.End(idle);
        EXPECT_EQ(idle.Wait(Generous), c.Code) << c.Name << ": " << idle.Output();
        EXPECT_NE(idle.Output().find(c.Message), std::string::npos) << c.Name << ": " << idle.Output();
        for (const char* request : {"create_surface", "create_pool", "frame("})
            EXPECT_EQ(idle.Output().find(request), std::string::npos) << c.Name << ": " << request
                                                                      << " while waiting:\n" << idle.Output();
    }
}

// A private weston on the headless backend: it offers neither idle protocol.
TEST(IdleSaverWithoutIdleProtocols, EndsWithOneNamingBoth) {
    std::string pattern = (fs::temp_directory_path() / "lumenface-weston-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path runtime = pattern;
    TProcess weston({"env", "XDG_RUNTIME_DIR=" + runtime.string(), "weston", "--backend=headless-backend.so",
                     "--socket=lumenface-weston", "--no-config"});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(runtime / "lumenface-weston") || !weston.Running(); }, Generous,
                          20ms))
        << "weston did not start: " << weston.Output();
    const e2e::TCommandResult result =
        e2e::RunCommand({"env", "XDG_RUNTIME_DIR=" + runtime.string(), "WAYLAND_DISPLAY=lumenface-weston",
                         LUMENFACE_HOST_PATH, "--idle", "1"});
    weston.Signal(SIGTERM);
    weston.Wait(Generous);
    fs::remove_all(runtime);
    EXPECT_EQ(result.ExitCode, 1) << result.Output;
    EXPECT_NE(result.Output.find("lumenface: --idle: the Wayland compositor offers no idle notification (neither "
                                 "ext_idle_notifier_v1 nor org_kde_kwin_idle)"),
              std::string::npos)
        << result.Output;
}

// KWin offers both protocols: the newer one is taken, and its idle shows
// the saver. (KWin offers no virtual keyboard or pointer for a test to end
// it with: the input rules and the waits after are the sway tests'.)
TEST(IdleSaverOnKWin, TakesExtIdleNotifyWhereBothAreOffered) {
    TKWinSession kwin(OutputWidth, OutputHeight, 1);
    ASSERT_EQ(kwin.Problem(), "");
    TScopedEnv config("XDG_CONFIG_HOME", (kwin.Dir / "config-home").c_str());
    std::optional<TScopedEnv> debug(std::in_place, "WAYLAND_DEBUG", "client");
    TProcess idle({LUMENFACE_HOST_PATH, "--idle", "1", "--face", "analog", "--color", linuxhost::FaceColorOption});
    debug.reset();
    std::string problem = "nothing captured";
    WaitUntil(
        [&] {
            const std::optional<TPicture> shot = kwin.Shot();
            problem = shot ? linuxhost::FaceProblem(*shot, WholeOutput) : "the screen cannot be read";
            return problem.empty() || !idle.Running();
        },
        Generous, 50ms);
    EXPECT_EQ(problem, "") << idle.Output();
    const std::regex ext(
        R"(-> ext_idle_notifier_v1@\d+\.get_idle_notification\(new id ext_idle_notification_v1@\d+, 1000, wl_seat@\d+\))");
    EXPECT_TRUE(std::regex_search(idle.Output(), ext)) << idle.Output();
    EXPECT_EQ(idle.Output().find("get_idle_timeout"), std::string::npos) << idle.Output();
    idle.Signal(SIGTERM);
    EXPECT_EQ(idle.Wait(Generous), 0) << idle.Output();
}

}  // namespace
}  // namespace lumenface::wayland
