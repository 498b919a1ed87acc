// The setup program and its uninstaller under Wine, as a user or a deployment
// tool runs them: silently, into the prefix's real System32 and registry.
#include <sstream>

#include "InstallerFixture.h"

namespace lumenface::e2e {
namespace {

// Runs the current setup once and checks all it leaves: the file, the Desktop values, the
// Uninstall entry in the 64-bit view alone, and a saver that starts from System32 and ends on a
// key. SetUp removed earlier installations, so what is found here comes from this run.
TEST_F(InstallerTest, SilentInstallPutsTheSaverInSystem32MakesItCurrentAndRegistersItForAppsAndFeatures) {
    ASSERT_EQ(Install(SetupPath()), 0);
    ExpectInstalled(LUMENFACE_VERSION, Saver);
    EXPECT_EQ(RegQuery(DesktopKey, "SCRNSAVE.EXE"), InstalledSaver);
    EXPECT_EQ(RegQuery(DesktopKey, "ScreenSaveActive"), "1");

    const std::optional<TRegValues> entry = RegValues(UninstallKey, "/reg:64");
    // Later lines dereference entry, so a missing key has to end the test here.
    ASSERT_TRUE(entry);
    const std::string uninstaller = InstallFolder + R"(\uninstall.exe)";
    const std::pair<const char*, std::string> expected[] = {
        {"DisplayName", "REG_SZ Lumenface"},
        {"DisplayVersion", "REG_SZ " LUMENFACE_VERSION},
        {"Publisher", "REG_SZ Varnholt"},
        {"DisplayIcon", "REG_SZ " + InstalledSaver + ",0"},
        {"InstallLocation", "REG_SZ " + InstallFolder},
        {"UninstallString", "REG_SZ \"" + uninstaller + "\""},
        {"QuietUninstallString", "REG_SZ \"" + uninstaller + "\" /S"},
        {"NoModify", "REG_DWORD 0x1"},
        {"NoRepair", "REG_DWORD 0x1"},
    };
    // ValueOf joins type and data, so a right text stored under the wrong type fails too. A
    // missing value compares as "(missing)" and the loop goes on to the next name.
    for (const auto& [name, value] : expected) EXPECT_EQ(ValueOf(*entry, name), value) << name;
    // KiB of the two files, rounded up.
    const auto bytes = fs::file_size(System32("lumenface.scr")) + fs::file_size(Uninstaller());
    // Adding 1023 before the division rounds up: 2048 bytes give 2, 2049 bytes give 3. The number
    // is written in hex because reg query prints a REG_DWORD that way, as in 0x3.
    std::ostringstream size;
    size << "REG_DWORD 0x" << std::hex << (bytes + 1023) / 1024;
    EXPECT_EQ(ValueOf(*entry, "EstimatedSize"), size.str());
    EXPECT_FALSE(RegValues(UninstallKey, "/reg:32")) << "an entry in the 32-bit view too";
    EXPECT_FALSE(Exists(DriveC("windows/syswow64/lumenface.scr"))) << "redirected to the 32-bit System32";

    const std::unique_ptr<TProcess> saver = StartInstalledSaver();
    ASSERT_TRUE(saver->Running());
    ExpectEndsOnAKey(*saver);
}

TEST_F(InstallerTest, TheProgramAndTheSetupCarryTheProjectVersion) {
    ASSERT_EQ(Install(SetupPath()), 0);
    // The installed file is named by its Windows path already, while the setup's host path has to
    // be converted before the helper under Wine can open it.
    for (const std::string& file : {InstalledSaver, WindowsPath(SetupPath())}) {
        const TCommandResult r = RunCommand(WineCommand({HelperPath(), "version", file}), 30s);
        ASSERT_EQ(r.ExitCode, 0) << file << ": " << r.Output;
        EXPECT_EQ(Field(r.Output, "ProductVersion"), LUMENFACE_VERSION) << file;
        // The numeric version may have more parts than the project's, so only its start is
        // compared: 1.2.3 accepts 1.2.3.0. A missing field becomes an empty string, which fails
        // the comparison.
        const std::string quad = Field(r.Output, "file").value_or("");
        EXPECT_EQ(quad.rfind(LUMENFACE_VERSION, 0), 0u) << file << ": " << quad;
        EXPECT_EQ(Field(r.Output, "product"), quad) << file;
    }
}

// Three installs in a row without an uninstall: the earlier release, the new one over it, then the
// new one over itself. The check after the first proves that there was something to replace.
TEST_F(InstallerTest, InstallingAgainOrOverAnEarlierReleaseLeavesOneEntryAndTheNewFile) {
    ASSERT_EQ(Install(EarlierSetupPath()), 0);
    ExpectInstalled("0.0.1", Earlier);
    ASSERT_EQ(Install(SetupPath()), 0);
    ExpectInstalled(LUMENFACE_VERSION, Saver);
    ASSERT_EQ(Install(SetupPath()), 0);
    ExpectInstalled(LUMENFACE_VERSION, Saver);

    const TCommandResult keys = RunCommand(
        WineCommand({"reg", "query", R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)", "/reg:64"}), 30s);
    // Counts the name in the list of subkeys rather than opening one known key, so a second entry
    // under a longer name, such as one with a version in it, would make the count 2.
    std::size_t entries = 0;
    for (std::size_t at = keys.Output.find("Lumenface"); at != std::string::npos;
         at = keys.Output.find("Lumenface", at + 1))
        ++entries;
    EXPECT_EQ(entries, 1u) << keys.Output;
    EXPECT_FALSE(Exists(System32("lumenface.scr.old"))) << "a file not in use is replaced at once";
}

TEST_F(InstallerTest, AFileInUseIsReplacedAndTheOldOneDeletedAtTheReboot) {
    ASSERT_EQ(Install(SetupPath()), 0);
    // The saver has to run before the second setup starts, because that is what keeps
    // lumenface.scr in use during the replacement.
    const std::unique_ptr<TProcess> saver = StartInstalledSaver();
    ASSERT_TRUE(saver->Running());

    // The other release is installed on purpose: its file differs, so the bytes tell which one is
    // in place and which was moved to lumenface.scr.old.
    ASSERT_EQ(Install(EarlierSetupPath()), 0);
    ExpectInstalled("0.0.1", Earlier);
    // The running saver's file moved aside, to go at the next start.
    EXPECT_TRUE(ReadFile(System32("lumenface.scr.old")) == Saver);
    // Windows keeps the deletions due at the next start in this value. If it is missing, the
    // search runs on an empty string and the check fails.
    EXPECT_NE(RegQuery(PendingKey, "PendingFileRenameOperations").value_or("").find(R"(lumenface.scr.old)"),
              std::string::npos);
    EXPECT_TRUE(saver->Running()) << "the running saver was disturbed";
    ExpectEndsOnAKey(*saver);
}

TEST_F(InstallerTest, TheRegisteredQuietUninstallRemovesEverythingButTheSettings) {
    ASSERT_EQ(Install(SetupPath()), 0);
    // reg takes 60 in decimal and prints it back in hex, so the later checks expect 0x3c: 3 * 16 +
    // 12 = 60.
    ASSERT_TRUE(RegAdd(SettingsKey, "Glow", "REG_DWORD", "60"));
    const std::optional<TRegValues> entry = RegValues(UninstallKey);
    ASSERT_TRUE(entry && entry->count("QuietUninstallString"));

    // As a deployment tool runs it: the quoted program, then its options.
    const std::string quiet = entry->at("QuietUninstallString").Data;
    const std::size_t close = quiet.find('"', 1);
    ASSERT_TRUE(quiet[0] == '"' && close != std::string::npos) << quiet;
    const std::string program = quiet.substr(1, close - 1);
    // The rest must be exactly this, so that the command run below, with /S as its own argument,
    // is the registered one.
    ASSERT_EQ(quiet.substr(close + 1), " /S");
    ASSERT_EQ(RunCommand(WineCommand({program, "/S"}), 60s).ExitCode, 0);
    // That one returns at once and leaves the work to its copy.
    EXPECT_TRUE(WaitUntil([&] { return !Exists(Uninstaller()) && !RegValues(UninstallKey); }, 60s, 200ms));
    // The copy may still be ending after the folder and the entry are gone, so this waits for Wine
    // to be idle and then clears what the copy left.
    ClearUninstallerCopies();

    ExpectNothingInstalled();
    EXPECT_EQ(RegQuery(DesktopKey, "SCRNSAVE.EXE"), std::nullopt);
    EXPECT_EQ(RegQuery(SettingsKey, "Glow"), "0x3c") << "the settings went";
}

// The value counts as ours when its whole path matches, whatever the case of its letters. The same
// file name in another folder is not enough, and such a value must stay as it was.
TEST_F(InstallerTest, UninstallResetsTheCurrentSaverOnlyWhenItIsOurs) {
    const struct {
        std::string Current;
        bool Reset;
    } cases[] = {
        {InstalledSaver, true},
        {R"(C:\WINDOWS\System32\LUMENFACE.SCR)", true},
        {AnotherSaver, false},
        {R"(C:\elsewhere\lumenface.scr)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Current);
        ASSERT_EQ(Install(SetupPath()), 0);
        // Written after the install, because setup makes its own saver current and would overwrite
        // a value set earlier.
        ASSERT_TRUE(RegAdd(DesktopKey, "SCRNSAVE.EXE", "REG_SZ", c.Current));
        ASSERT_EQ(UninstallAndWait(), 0);
        ExpectNothingInstalled();
        EXPECT_EQ(RegQuery(DesktopKey, "SCRNSAVE.EXE"), c.Reset ? std::nullopt : std::optional(c.Current));
    }
}

// The same stored value serves both halves: a plain uninstall has to leave it, and after a second
// install /REMOVESETTINGS has to remove it.
TEST_F(InstallerTest, SettingsGoOnlyWhenAsked) {
    ASSERT_EQ(Install(SetupPath()), 0);
    ASSERT_TRUE(RegAdd(SettingsKey, "Glow", "REG_DWORD", "60"));
    ASSERT_EQ(UninstallAndWait(), 0);
    EXPECT_EQ(RegQuery(SettingsKey, "Glow"), "0x3c");

    ASSERT_EQ(Install(SetupPath()), 0);
    ASSERT_EQ(UninstallAndWait("/REMOVESETTINGS"), 0);
    ExpectNothingInstalled();
    // RegValues gives nothing only when the query fails; a key left without values would give an
    // empty map and fail here.
    EXPECT_FALSE(RegValues(SettingsKey)) << "the settings key is left";
}

TEST_F(InstallerTest, SetupFailsOnAReadOnlyTargetAndChangesNothing) {
    // A read-only lumenface.scr copied there by hand, and, for a first
    // install, a read-only file where the new one is written before it is
    // swapped in. Another saver is current.
    for (const char* readOnlyName : {"lumenface.scr", "lumenface.scr.new"}) {
        SCOPED_TRACE(readOnlyName);
        const bool handCopied = std::string(readOnlyName) == "lumenface.scr";
        // The helper's bytes are what Earlier holds, so the comparison below shows whether setup
        // wrote to this file.
        fs::copy_file(HelperPath(), System32(readOnlyName));
        ASSERT_TRUE(RegAdd(DesktopKey, "SCRNSAVE.EXE", "REG_SZ", AnotherSaver));
        // Setup turns this value to 1 when it succeeds, so starting from 0 makes a change by a
        // failed run visible.
        ASSERT_TRUE(RegAdd(DesktopKey, "ScreenSaveActive", "REG_SZ", "0"));
        {
            // The inner block ends the object's life, and with it the immutable flag, before
            // RemoveInstallation deletes the file.
            TImmutableFile readOnly(System32(readOnlyName));
            ASSERT_TRUE(readOnly.Done);

            const std::optional<int> code = Install(SetupPath());
            // An empty result means that setup did not end, which is not the refusal wanted here,
            // so it is ruled out before the code is read.
            ASSERT_TRUE(code);
            EXPECT_NE(*code, 0);
            EXPECT_TRUE(ReadFile(System32(readOnlyName)) == Earlier) << "the read-only file was changed";
            // In the first round the copied file must still be there; in the second there was
            // none, and none may appear.
            EXPECT_EQ(Exists(System32("lumenface.scr")), handCopied) << "a lumenface.scr was written";
            // In the second round lumenface.scr.new is the read-only file itself and stays, so its
            // absence is checked only in the first.
            if (handCopied) {
                EXPECT_FALSE(Exists(System32("lumenface.scr.new")));
            }
            EXPECT_FALSE(Exists(System32("lumenface.scr.old")));
            EXPECT_FALSE(Exists(Uninstaller().parent_path()));
            EXPECT_FALSE(RegValues(UninstallKey));
            EXPECT_EQ(RegQuery(DesktopKey, "SCRNSAVE.EXE"), AnotherSaver);
            EXPECT_EQ(RegQuery(DesktopKey, "ScreenSaveActive"), "0");
        }
        // Gives the second round a start without the first one's file; copy_file would throw on a
        // name that is already taken.
        RemoveInstallation();
    }
}

TEST_F(InstallerTest, UninstallFailsOnAReadOnlyTargetAndChangesNothing) {
    ASSERT_EQ(Install(SetupPath()), 0);
    ASSERT_TRUE(RegAdd(SettingsKey, "Glow", "REG_DWORD", "60"));
    {
        TImmutableFile readOnly(System32("lumenface.scr"));
        ASSERT_TRUE(readOnly.Done);
        // Settings are asked to go as well, so their survival below shows that the failure came
        // before anything was removed.
        const std::optional<int> code = UninstallAndWait("/REMOVESETTINGS");
        ASSERT_TRUE(code);
        EXPECT_NE(*code, 0);
        ExpectInstalled(LUMENFACE_VERSION, Saver);
        EXPECT_FALSE(Exists(System32("lumenface.scr.old")));
        EXPECT_EQ(RegQuery(DesktopKey, "SCRNSAVE.EXE"), InstalledSaver);
        EXPECT_EQ(RegQuery(SettingsKey, "Glow"), "0x3c");
    }
    // Writable again, it goes.
    ASSERT_EQ(UninstallAndWait(), 0);
    ExpectNothingInstalled();
}

}  // namespace
}  // namespace lumenface::e2e
