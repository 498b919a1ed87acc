/*
 * Prepares a temporary install and home for the account that runs the hack, and builds the command
 * lines that run programs as that account. The constructor makes the folder, Install fills it and
 * the destructor removes it. As and AsWithHackXml only return argument lists for the caller to
 * run, and the latter needs the folder that Install makes. Changing owner and account happens only
 * when the test runs as root.
 */
#include "SaverUser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "Harness.h"

namespace lumenface::linuxhost {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Files are handed over by these numbers, while As names the account as nobody and nogroup; both
// must mean the same one.
constexpr uid_t NobodyUid = 65534;
constexpr gid_t NoGroupGid = 65534;
constexpr const char* HackXmlFolder = "/usr/share/xscreensaver/config";

// Returns an empty path on failure, which Install reports and the destructor skips. mkdtemp
// creates the folder with mode 0700, hence the chmod.
fs::path MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "lumenface-saver-user-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    ::chmod(pattern.c_str(), 0755);  // the user reaches the hack and its home through it
    return pattern;
}

}  // namespace

TSaverUser::TSaverUser() : Dir(MakeTempDir()) {}

TSaverUser::~TSaverUser() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!Dir.empty()) fs::remove_all(Dir, ignored);
}

void TSaverUser::Install() {
    ASSERT_FALSE(Dir.empty()) << "no temporary directory";
    const e2e::TCommandResult install =
        e2e::RunCommand({LUMENFACE_CMAKE, "--install", LUMENFACE_BUILD_DIR, "--prefix", Prefix().string()}, 120s);
    Installed = install.Output;
    ASSERT_EQ(install.ExitCode, 0) << install.Output;
    ASSERT_TRUE(fs::exists(HackXml())) << install.Output;
    fs::create_directories(Home());
    // The folder bound over the system's hack descriptions: all of those,
    // and this build's.
    const fs::path descriptions = Dir / "hack-xml";
    fs::create_directories(descriptions);
    for (const fs::directory_entry& entry : fs::directory_iterator(HackXmlFolder))
        if (entry.path().filename() != HackXml().filename())
            fs::create_symlink(entry.path(), descriptions / entry.path().filename());
    fs::copy_file(HackXml(), descriptions / HackXml().filename());
    ::chmod(descriptions.c_str(), 0755);
    ::chmod((descriptions / HackXml().filename()).c_str(), 0644);
    GiveHome();
}

void TSaverUser::WriteFile(const fs::path& relative, const std::string& text) const {
    const fs::path path = Home() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    // The file and any new folders belong to the process that wrote them, so ownership is passed
    // on after each write.
    GiveHome();
}

void TSaverUser::GiveHome() const {
    if (geteuid() != 0) return;
    // The iterator below does not yield the home itself, so it is handled here. lchown changes a
    // link, not its target.
    EXPECT_EQ(::lchown(Home().c_str(), NobodyUid, NoGroupGid), 0);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Home()))
        EXPECT_EQ(::lchown(entry.path().c_str(), NobodyUid, NoGroupGid), 0) << entry.path();
}

std::vector<std::string> TSaverUser::As(const std::vector<std::string>& command) const {
    std::vector<std::string> argv;
    if (geteuid() == 0) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    const char* display = std::getenv("DISPLAY");
    const char* path = std::getenv("PATH");
    argv.insert(argv.end(), {"env", "HOME=" + Home().string(), "XDG_CONFIG_HOME=" + (Home() / "config").string(),
                             "DISPLAY=" + std::string(display ? display : ""),
                             "PATH=" + (Prefix() / "libexec/xscreensaver").string() + ":" + (path ? path : "/usr/bin:/bin")});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

std::vector<std::string> TSaverUser::AsWithHackXml(const std::vector<std::string>& command) const {
    // Binding needs rights that setpriv gives up, so unshare and the mount come first and the
    // command from As runs inside.
    std::vector<std::string> argv = {"unshare", "--mount", "--propagation", "private"};
    // Without root, a user namespace of one's own may bind folders.
    if (geteuid() != 0) argv.insert(argv.begin() + 1, {"--user", "--map-current-user"});
    // sh takes the first argument after the script as $0, the folder to bind, and the rest as $@,
    // the command that replaces the shell.
    argv.insert(argv.end(), {"sh", "-c", std::string("mount --bind \"$0\" ") + HackXmlFolder + " && exec \"$@\"",
                             (Dir / "hack-xml").string()});
    const std::vector<std::string> user = As(command);
    argv.insert(argv.end(), user.begin(), user.end());
    return argv;
}

}  // namespace lumenface::linuxhost
