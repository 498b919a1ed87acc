// The real screen-saver daemon runs the installed hack: Debian's xscreensaver,
// as an unprivileged user with a ~/.xscreensaver of its own naming the hack
// from a `cmake --install` of this build, blanks the screen on
// `xscreensaver-command -activate`, and the screen shows the clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostChecks.h"
#include "ScopedEnv.h"
#include "XTestDisplay.h"

namespace lumenface::linuxhost {
namespace {

namespace fs = std::filesystem;
using e2e::RunCommand;
using e2e::TCommandResult;
using e2e::TProcess;
using e2e::WaitUntil;

// The daemon refuses to run hacks as root: as root the test runs it as
// nobody, otherwise as the user running the test.
std::vector<std::string> AsDaemonUser(const fs::path& home, std::vector<std::string> command) {
    std::vector<std::string> argv;
    if (geteuid() == 0) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    argv.insert(argv.end(), {"env", "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                             "DISPLAY=" + std::string(std::getenv("DISPLAY"))});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

TEST(XScreenSaverDaemon, BlanksTheScreenWithTheInstalledHack) {
    std::string pattern = (fs::temp_directory_path() / "lumenface-daemon-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    ::chmod(dir.c_str(), 0755);  // the daemon's user reaches the hack and its home through it
    const TScopedEnv noDaemonWindow("XSCREENSAVER_WINDOW", nullptr);

    const fs::path prefix = dir / "prefix";
    const TCommandResult install =
        RunCommand({LUMENFACE_CMAKE, "--install", LUMENFACE_BUILD_DIR, "--prefix", prefix.string()}, 120s);
    ASSERT_EQ(install.ExitCode, 0) << install.Output;
    const fs::path hack = prefix / "libexec/xscreensaver/lumenface";
    ASSERT_TRUE(fs::is_symlink(hack)) << install.Output;
    EXPECT_EQ(fs::canonical(hack), fs::canonical(prefix / "bin/lumenface"));
    EXPECT_TRUE(fs::exists(prefix / "share/xscreensaver/config/lumenface.xml"));
    EXPECT_TRUE(fs::exists(prefix / "share/applications/lumenface.desktop"));
    EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor/64x64/apps/lumenface.png"));

    const fs::path home = dir / "home";
    fs::create_directories(home);
    std::ofstream(home / ".xscreensaver") << "mode: one\n"
                                            "selected: 0\n"
                                            "lock: False\n"
                                            "fade: False\n"
                                            "unfade: False\n"
                                            "splash: False\n"
                                            "programs: "
                                         << hack.string() << " --root --color " << FaceColorOption << " \\n\n";
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);  // nobody:nogroup
        ASSERT_EQ(::chown((home / ".xscreensaver").c_str(), 65534, 65534), 0);
    }

    TXServer x(800, 600);
    ASSERT_TRUE(x.Ready());
    TProcess daemon(AsDaemonUser(home, {"xscreensaver", "-no-splash"}));
    ASSERT_TRUE(daemon.Started());
    const auto command = [&](const char* what) {
        return RunCommand(AsDaemonUser(home, {"xscreensaver-command", what}), 20s);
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
    fs::remove_all(dir);
}

}  // namespace
}  // namespace lumenface::linuxhost
