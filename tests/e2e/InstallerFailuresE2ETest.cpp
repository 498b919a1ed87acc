// The setup program and its uninstaller where things go wrong around them: a
// full disk, the files a failed or interrupted update leaves, an uninstaller
// started with its folder in quotes. Nothing of ours may be left behind.
#include <sys/statvfs.h>

#include <cstdlib>
#include <fstream>

#include "InstallerFixture.h"

namespace lumenface::e2e {
namespace {

// System32 on a small file system of its own, nearly full: a tmpfs holding a
// link to each of the real folder's entries, mounted over it, with a filler
// that leaves less room than lumenface.scr needs. Mounting needs root.
class TFullSystem32 {
public:
    explicit TFullSystem32(std::uintmax_t freeBytes) { Make(freeBytes); }

    ~TFullSystem32() {
        WaitWineIdle();
        for (auto it = Mounted.rbegin(); it != Mounted.rend(); ++it) RunCommand({"umount", *it}, 30s);
        std::error_code ignored;
        fs::remove_all(Work, ignored);
    }

    TFullSystem32(const TFullSystem32&) = delete;
    TFullSystem32& operator=(const TFullSystem32&) = delete;

    bool Done() const { return Filled; }

private:
    void Make(std::uintmax_t freeBytes) {
        WaitWineIdle();  // no Wine process holds the folder
        char pattern[] = "/tmp/lumenface-full-disk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Work = pattern;
        fs::create_directories(Work / "real");
        fs::create_directories(Work / "small");
        ASSERT_TRUE(Mount({"--bind", System32("").string(), (Work / "real").string()}));
        ASSERT_TRUE(Mount({"-t", "tmpfs", "-o", "size=4m", "tmpfs", (Work / "small").string()}));
        for (const fs::directory_entry& entry : fs::directory_iterator(Work / "real"))
            fs::create_symlink(entry.path(), Work / "small" / entry.path().filename());
        ASSERT_TRUE(Mount({"--bind", (Work / "small").string(), System32("").string()}));
        Fill(freeBytes);
    }

    bool Mount(std::vector<std::string> args) {
        args.insert(args.begin(), "mount");
        const TCommandResult r = RunCommand(args, 30s);
        EXPECT_EQ(r.ExitCode, 0) << "mount failed (it needs root): " << r.Output;
        if (r.ExitCode == 0) Mounted.push_back(args.back());
        return r.ExitCode == 0;
    }

    void Fill(std::uintmax_t freeBytes) {
        struct statvfs fsInfo {};
        ASSERT_EQ(statvfs(System32("").c_str(), &fsInfo), 0);
        const std::uintmax_t available = std::uintmax_t{fsInfo.f_bavail} * fsInfo.f_frsize;
        ASSERT_GT(available, freeBytes);
        std::ofstream filler(Work / "small" / "zz-lumenface-test-filler", std::ios::binary);
        const std::string block(available - freeBytes, '\0');
        filler.write(block.data(), static_cast<std::streamsize>(block.size()));
        ASSERT_TRUE(filler.good());
        Filled = true;
    }

    fs::path Work;
    std::vector<std::string> Mounted;
    bool Filled = false;
};

// Room for a good part of lumenface.scr, not all of it.
constexpr std::uintmax_t FreeBytes = 200 * 1024;

TEST_F(InstallerTest, SetupOnAFullDiskFailsAndLeavesNothingOfOurs) {
    ASSERT_GT(Saver.size(), 2 * FreeBytes);
    {
        SCOPED_TRACE("a first install");
        TFullSystem32 full(FreeBytes);
        ASSERT_TRUE(full.Done());
        EXPECT_EQ(Install(SetupPath()), 2);
        EXPECT_FALSE(Exists(System32("lumenface.scr.new"))) << "the part-written file is left";
        EXPECT_FALSE(Exists(System32("lumenface.scr")));
    }
    ExpectNothingInstalled();

    ASSERT_EQ(Install(EarlierSetupPath()), 0);
    {
        SCOPED_TRACE("an update");
        TFullSystem32 full(FreeBytes);
        ASSERT_TRUE(full.Done());
        EXPECT_EQ(Install(SetupPath()), 2);
        EXPECT_FALSE(Exists(System32("lumenface.scr.new"))) << "the part-written file is left";
    }
    ExpectInstalled("0.0.1", Earlier);
    EXPECT_FALSE(Exists(System32("lumenface.scr.old")));
}

TEST_F(InstallerTest, UninstallRemovesWhatAFailedOrInterruptedUpdateLeft) {
    const struct {
        const char* Case;
        bool SaverThere;
    } cases[] = {
        {"beside the saver", true},
        {"the saver gone already", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        ASSERT_EQ(Install(SetupPath()), 0);
        for (const char* stray : {"lumenface.scr.new", "lumenface.scr.old"}) std::ofstream(System32(stray)) << stray;
        if (!c.SaverThere) fs::remove(System32("lumenface.scr"));
        ASSERT_EQ(UninstallAndWait(), 0);
        ExpectNothingInstalled();
        EXPECT_FALSE(Exists(System32("lumenface.scr.old")));
    }
}

TEST_F(InstallerTest, AnUninstallerGivenItsFolderInQuotesRemovesEverything) {
    ASSERT_EQ(Install(SetupPath()), 0);
    fs::copy_file(Uninstaller(), UninstallerCopy(), fs::copy_options::overwrite_existing);
    // Quoted, _?= is not taken: the uninstaller runs as if started plainly,
    // from its copy's folder, and returns at once.
    const std::string line = WindowsPathOf(UninstallerCopy()) + " /S \"_?=" + InstallFolder + "\"";
    ASSERT_EQ(RunCommand(WineCommand({"cmd", "/c", line}), 120s).ExitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return !Exists(Uninstaller().parent_path()) && !RegValues(UninstallKey); }, 60s,
                          200ms))
        << "the uninstaller's folder or entry is left";
    ClearUninstallerCopies();
    ExpectNothingInstalled();
}

}  // namespace
}  // namespace lumenface::e2e
