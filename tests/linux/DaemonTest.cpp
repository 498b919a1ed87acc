// The real screen-saver daemon runs the installed hack: Debian's xscreensaver,
// as an unprivileged user with a ~/.xscreensaver of its own naming the hack
// from a `cmake --install` of this build, blanks the screen on
// `xscreensaver-command -activate`, and the screen shows the clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HostChecks.h"
#include "SaverUser.h"
#include "ScopedEnv.h"
#include "XTestDisplay.h"

namespace lumenface::linuxhost {
namespace {

namespace fs = std::filesystem;
using e2e::RunCommand;
using e2e::TCommandResult;
using e2e::TProcess;
using e2e::WaitUntil;

TEST(XScreenSaverDaemon, BlanksTheScreenWithTheInstalledHack) {
    const TScopedEnv noDaemonWindow("XSCREENSAVER_WINDOW", nullptr);
    TSaverUser user;
    ASSERT_NO_FATAL_FAILURE(user.Install());
    const fs::path prefix = user.Prefix();
    const fs::path hack = user.Hack();
    ASSERT_TRUE(fs::is_symlink(hack)) << user.InstallOutput();
    EXPECT_EQ(fs::canonical(hack), fs::canonical(prefix / "bin/lumenface"));
    EXPECT_TRUE(fs::exists(prefix / "share/xscreensaver/config/lumenface.xml"));
    EXPECT_TRUE(fs::exists(prefix / "share/applications/lumenface.desktop"));
    EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor/64x64/apps/lumenface.png"));

    user.WriteFile(".xscreensaver", "mode: one\n"
                                    "selected: 0\n"
                                    "lock: False\n"
                                    "fade: False\n"
                                    "unfade: False\n"
                                    "splash: False\n"
                                    "programs: " +
                                        hack.string() + " --root --color " + FaceColorOption + " \\n\n");

    TXServer x(800, 600);
    ASSERT_TRUE(x.Ready());
    TProcess daemon(user.As({"xscreensaver", "-no-splash"}));
    ASSERT_TRUE(daemon.Started());
    const auto command = [&](const char* what) {
        return RunCommand(user.As({"xscreensaver-command", what}), 20s);
    };
    // Ready once it answers; then it blanks on request.
    EXPECT_TRUE(WaitUntil([&] { return command("-version").ExitCode == 0 || !daemon.Running(); }, 30s, 100ms))
        << daemon.Output();
    ASSERT_TRUE(daemon.Running()) << daemon.Output();
    const TCommandResult activate = command("-activate");
    ASSERT_EQ(activate.ExitCode, 0) << activate.Output;

    std::string problem;
    WaitUntil(
        [&] {
            const std::optional<TPicture> screen = Capture(x.Dpy, x.Root());
            problem = screen ? FaceProblem(*screen, {0, 0, 800, 600}) : "the screen cannot be read";
            return problem.empty() || !daemon.Running();
        },
        30s, 100ms);
    EXPECT_EQ(problem, "") << daemon.Output();

    EXPECT_EQ(command("-exit").ExitCode, 0);
    EXPECT_TRUE(daemon.Wait(30s).has_value()) << "the daemon did not exit";
}

}  // namespace
}  // namespace lumenface::linuxhost
