// The setup program and its uninstaller under Wine, as a user or a deployment
// tool runs them: silently, into the prefix's real System32 and registry.
// Every test starts from no installation and leaves none, with the Desktop
// values and the settings key as they were, so the other tests of the prefix
// see nothing of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "Harness.h"

namespace lumenface::e2e {
namespace {

namespace fs = std::filesystem;

const std::string UninstallKey = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumenface)";
const std::string DesktopKey = R"(HKCU\Control Panel\Desktop)";
const std::string SettingsKey = R"(HKCU\Software\Varnholt\Lumenface)";
const std::string PendingKey = R"(HKLM\System\CurrentControlSet\Control\Session Manager)";
const std::string InstalledSaver = R"(C:\windows\system32\lumenface.scr)";
const std::string InstallFolder = R"(C:\Program Files\Lumenface)";
const std::string AnotherSaver = R"(C:\windows\system32\another.scr)";

std::string SetupPath() { return WindowsBuildDir() + "/lumenface-" LUMENFACE_VERSION "-setup.exe"; }
// An earlier release whose lumenface.scr differs: it carries the helper.
std::string EarlierSetupPath() { return WindowsBuildDir() + "/installer/lumenface-0.0.1-setup.exe"; }

// A path inside the prefix's drive C:.
fs::path DriveC(const std::string& relative) { return fs::path(std::getenv("WINEPREFIX")) / "drive_c" / relative; }
fs::path System32(const std::string& name) { return DriveC("windows/system32/" + name); }
fs::path Uninstaller() { return DriveC("Program Files/Lumenface/uninstall.exe"); }

std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

struct TRegValue {
    std::string Type;
    std::string Data;
};
using TRegValues = std::map<std::string, TRegValue>;

// Every value of a key ("    name    REG_TYPE    data" lines), or nothing
// when the key is missing. View is "" or "/reg:32" / "/reg:64".
std::optional<TRegValues> RegValues(const std::string& key, const std::string& view = "") {
    std::vector<std::string> args{"reg", "query", key};
    if (!view.empty()) args.push_back(view);
    const TCommandResult r = RunCommand(WineCommand(args), 30s);
    if (r.ExitCode != 0) return std::nullopt;
    static const std::regex line(R"(^    (.+?)    (REG_[A-Z_]+)(?:    (.*?))?\r?$)");
    TRegValues values;
    std::istringstream lines(r.Output);
    std::string text;
    std::smatch m;
    while (std::getline(lines, text))
        if (std::regex_match(text, m, line)) values[m[1]] = {m[2], m[3]};
    return values;
}

bool RegDeleteValue(const std::string& key, const std::string& value) {
    return RunCommand(WineCommand({"reg", "delete", key, "/v", value, "/f"}), 30s).ExitCode == 0;
}

// The ~nsuN.tmp folders in which a plainly started uninstaller runs its copy
// of itself, in the users' temporary folders.
std::vector<fs::path> UninstallerTempFolders() {
    std::vector<fs::path> folders;
    std::error_code error;
    for (const fs::directory_entry& user : fs::directory_iterator(DriveC("users"), error))
        for (const fs::directory_entry& entry : fs::directory_iterator(user.path() / "Temp", error))
            if (entry.path().filename().string().rfind("~nsu", 0) == 0) folders.push_back(entry.path());
    return folders;
}

// What a reboot would clear once the copy has ended: its ~nsuN.tmp folder,
// and the deletions it left waiting for the reboot.
void ClearUninstallerCopies() {
    WaitWineIdle();  // every Wine process of the prefix, the copy too, has ended
    for (const fs::path& folder : UninstallerTempFolders()) fs::remove_all(folder);
    if (RegQuery(PendingKey, "PendingFileRenameOperations").value_or("").find("~nsu") != std::string::npos)
        RegDeleteValue(PendingKey, "PendingFileRenameOperations");
}

// Makes a file in the prefix one that nobody can change or remove, root
// included, until destroyed: how a read-only target looks to the programs.
class TImmutableFile {
public:
    explicit TImmutableFile(fs::path path) : Path(std::move(path)) {
        const TCommandResult r = RunCommand({"chattr", "+i", Path.string()}, 10s);
        Done = r.ExitCode == 0;
        EXPECT_TRUE(Done) << "chattr +i " << Path << " failed (it needs root, or CAP_LINUX_IMMUTABLE, "
                          << "and a file system with the immutable flag): " << r.Output;
    }
    ~TImmutableFile() {
        if (Done) RunCommand({"chattr", "-i", Path.string()}, 10s);
    }
    TImmutableFile(const TImmutableFile&) = delete;
    TImmutableFile& operator=(const TImmutableFile&) = delete;
    bool Done = false;

private:
    fs::path Path;
};

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RequireEnvironment());
        for (const std::string& path : {SetupPath(), EarlierSetupPath()})
            ASSERT_TRUE(Exists(path)) << path << " is missing: build the windows preset";
        Saver = ReadFile(SaverPath()).value_or("");
        Earlier = ReadFile(HelperPath()).value_or("");
        ASSERT_FALSE(Saver.empty());
        ASSERT_NE(Saver, Earlier);
        for (const char* value : {"SCRNSAVE.EXE", "ScreenSaveActive"}) SavedDesktop[value] = RegQuery(DesktopKey, value);
        SavedSettings = DriveC("windows/temp/lumenface-settings-before-test.reg");
        fs::remove(SavedSettings);
        HadSettings = RegValues(SettingsKey).has_value() &&
                      RunCommand(WineCommand({"reg", "export", SettingsKey, WindowsPathOf(SavedSettings), "/y"}), 30s)
                              .ExitCode == 0;
        RemoveInstallation();
    }

    void TearDown() override {
        RemoveInstallation();
        for (const auto& [value, data] : SavedDesktop) {
            if (data) RegAdd(DesktopKey, value, "REG_SZ", *data);
            else RegDeleteValue(DesktopKey, value);
        }
        RegDeleteKey(SettingsKey);
        if (HadSettings) RunCommand(WineCommand({"reg", "import", WindowsPathOf(SavedSettings)}), 30s);
        fs::remove(SavedSettings);
    }

    static std::string WindowsPathOf(const fs::path& path) { return WindowsPath(path.string()); }

    // Whatever an installation or a test left: files, folder, entry, the
    // uninstaller's copy and a deletion waiting for the reboot.
    void RemoveInstallation() {
        for (const char* name : {"lumenface.scr", "lumenface.scr.new", "lumenface.scr.old"}) {
            if (!Exists(System32(name))) continue;
            RunCommand({"chattr", "-i", System32(name).string()}, 10s);
            fs::remove(System32(name));
        }
        fs::remove_all(Uninstaller().parent_path());
        fs::remove(UninstallerCopy());
        if (RegValues(UninstallKey)) RegDeleteKey(UninstallKey);
        if (RegQuery(PendingKey, "PendingFileRenameOperations").value_or("").find("lumenface") != std::string::npos)
            RegDeleteValue(PendingKey, "PendingFileRenameOperations");
    }

    // Runs a setup program silently; its exit code.
    std::optional<int> Install(const std::string& setup) {
        const TCommandResult r = RunCommand(WineCommand({setup, "/S"}), 120s);
        EXPECT_TRUE(r.ExitCode.has_value()) << setup << " did not end";
        return r.ExitCode;
    }

    static fs::path UninstallerCopy() { return DriveC("windows/temp/lumenface-uninstall-copy.exe"); }

    // Runs the uninstaller silently so that its exit code is the result: an
    // NSIS uninstaller started plainly copies itself away and returns at
    // once; a copy started with _?=FOLDER works in place and waits.
    std::optional<int> UninstallAndWait(const std::string& options = "") {
        std::error_code error;
        fs::copy_file(Uninstaller(), UninstallerCopy(), fs::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << "no uninstaller to copy: " << error.message();
        if (error) return std::nullopt;
        // _?= must come last and unquoted, spaces and all: cmd passes the line as it is.
        const std::string line = WindowsPathOf(UninstallerCopy()) + " /S " + options + " _?=" + InstallFolder;
        const TCommandResult r = RunCommand(WineCommand({"cmd", "/c", line}), 120s);
        EXPECT_TRUE(r.ExitCode.has_value()) << "the uninstaller did not end";
        fs::remove(UninstallerCopy());
        return r.ExitCode;
    }

    void ExpectInstalled(const std::string& version, const std::string& file) {
        EXPECT_TRUE(ReadFile(System32("lumenface.scr")) == file) << "System32 holds another lumenface.scr";
        EXPECT_FALSE(Exists(System32("lumenface.scr.new")));
        EXPECT_TRUE(Exists(Uninstaller()));
        const std::optional<TRegValues> entry = RegValues(UninstallKey, "/reg:64");
        ASSERT_TRUE(entry) << "no Uninstall entry";
        EXPECT_EQ(entry->count("DisplayVersion") ? entry->at("DisplayVersion").Data : "", version);
    }

    void ExpectNothingInstalled() {
        EXPECT_FALSE(Exists(System32("lumenface.scr")));
        EXPECT_FALSE(Exists(System32("lumenface.scr.new")));
        EXPECT_FALSE(Exists(Uninstaller().parent_path())) << "the uninstaller's folder is left";
        EXPECT_FALSE(RegValues(UninstallKey)) << "the Uninstall entry is left";
    }

    // Starts the lumenface.scr in System32 as the saver and waits until its
    // window is ready for input.
    std::unique_ptr<TProcess> StartInstalledSaver() {
        const TScreenSize screen = ScreenSize();
        XMouseMove(screen.Width / 2, screen.Height / 2);
        return StartFullScreenSaver({InstalledSaver, "/s"});
    }

    // The window is ready for input, so one key ends it.
    static void ExpectEndsOnAKey(TProcess& saver) {
        XKey("space");
        const std::optional<int> code = saver.Wait(ExitTimeout);
        ASSERT_TRUE(code) << "the saver is still running";
        EXPECT_EQ(*code, 0) << saver.Output();
    }

    std::string Saver;    // this build's lumenface.scr
    std::string Earlier;  // the earlier release's
    std::map<std::string, std::optional<std::string>> SavedDesktop;
    fs::path SavedSettings;
    bool HadSettings = false;
};

std::string ValueOf(const TRegValues& values, const std::string& name) {
    const auto it = values.find(name);
    return it == values.end() ? "(missing)" : it->second.Type + " " + it->second.Data;
}

TEST_F(InstallerTest, SilentInstallPutsTheSaverInSystem32MakesItCurrentAndRegistersItForAppsAndFeatures) {
    ASSERT_EQ(Install(SetupPath()), 0);
    ExpectInstalled(LUMENFACE_VERSION, Saver);
    EXPECT_EQ(RegQuery(DesktopKey, "SCRNSAVE.EXE"), InstalledSaver);
    EXPECT_EQ(RegQuery(DesktopKey, "ScreenSaveActive"), "1");

    const std::optional<TRegValues> entry = RegValues(UninstallKey, "/reg:64");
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
    for (const auto& [name, value] : expected) EXPECT_EQ(ValueOf(*entry, name), value) << name;
    // KiB of the two files, rounded up.
    const auto bytes = fs::file_size(System32("lumenface.scr")) + fs::file_size(Uninstaller());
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
    for (const std::string& file : {InstalledSaver, WindowsPath(SetupPath())}) {
        const TCommandResult r = RunCommand(WineCommand({HelperPath(), "version", file}), 30s);
        ASSERT_EQ(r.ExitCode, 0) << file << ": " << r.Output;
        EXPECT_EQ(Field(r.Output, "ProductVersion"), LUMENFACE_VERSION) << file;
        const std::string quad = Field(r.Output, "file").value_or("");
        EXPECT_EQ(quad.rfind(LUMENFACE_VERSION, 0), 0u) << file << ": " << quad;
        EXPECT_EQ(Field(r.Output, "product"), quad) << file;
    }
}

TEST_F(InstallerTest, InstallingAgainOrOverAnEarlierReleaseLeavesOneEntryAndTheNewFile) {
    ASSERT_EQ(Install(EarlierSetupPath()), 0);
    ExpectInstalled("0.0.1", Earlier);
    ASSERT_EQ(Install(SetupPath()), 0);
    ExpectInstalled(LUMENFACE_VERSION, Saver);
    ASSERT_EQ(Install(SetupPath()), 0);
    ExpectInstalled(LUMENFACE_VERSION, Saver);

    const TCommandResult keys = RunCommand(
        WineCommand({"reg", "query", R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)", "/reg:64"}), 30s);
    std::size_t entries = 0;
    for (std::size_t at = keys.Output.find("Lumenface"); at != std::string::npos;
         at = keys.Output.find("Lumenface", at + 1))
        ++entries;
    EXPECT_EQ(entries, 1u) << keys.Output;
    EXPECT_FALSE(Exists(System32("lumenface.scr.old"))) << "a file not in use is replaced at once";
}

TEST_F(InstallerTest, AFileInUseIsReplacedAndTheOldOneDeletedAtTheReboot) {
    ASSERT_EQ(Install(SetupPath()), 0);
    const std::unique_ptr<TProcess> saver = StartInstalledSaver();
    ASSERT_TRUE(saver->Running());

    ASSERT_EQ(Install(EarlierSetupPath()), 0);
    ExpectInstalled("0.0.1", Earlier);
    // The running saver's file moved aside, to go at the next start.
    EXPECT_TRUE(ReadFile(System32("lumenface.scr.old")) == Saver);
    EXPECT_NE(RegQuery(PendingKey, "PendingFileRenameOperations").value_or("").find(R"(lumenface.scr.old)"),
              std::string::npos);
    EXPECT_TRUE(saver->Running()) << "the running saver was disturbed";
    ExpectEndsOnAKey(*saver);
}

TEST_F(InstallerTest, TheRegisteredQuietUninstallRemovesEverythingButTheSettings) {
    ASSERT_EQ(Install(SetupPath()), 0);
    ASSERT_TRUE(RegAdd(SettingsKey, "Glow", "REG_DWORD", "60"));
    const std::optional<TRegValues> entry = RegValues(UninstallKey);
    ASSERT_TRUE(entry && entry->count("QuietUninstallString"));

    // As a deployment tool runs it: the quoted program, then its options.
    const std::string quiet = entry->at("QuietUninstallString").Data;
    const std::size_t close = quiet.find('"', 1);
    ASSERT_TRUE(quiet[0] == '"' && close != std::string::npos) << quiet;
    const std::string program = quiet.substr(1, close - 1);
    ASSERT_EQ(quiet.substr(close + 1), " /S");
    ASSERT_EQ(RunCommand(WineCommand({program, "/S"}), 60s).ExitCode, 0);
    // That one returns at once and leaves the work to its copy.
    EXPECT_TRUE(WaitUntil([&] { return !Exists(Uninstaller()) && !RegValues(UninstallKey); }, 60s, 200ms));
    ClearUninstallerCopies();

    ExpectNothingInstalled();
    EXPECT_EQ(RegQuery(DesktopKey, "SCRNSAVE.EXE"), std::nullopt);
    EXPECT_EQ(RegQuery(SettingsKey, "Glow"), "0x3c") << "the settings went";
}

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
        ASSERT_TRUE(RegAdd(DesktopKey, "SCRNSAVE.EXE", "REG_SZ", c.Current));
        ASSERT_EQ(UninstallAndWait(), 0);
        ExpectNothingInstalled();
        EXPECT_EQ(RegQuery(DesktopKey, "SCRNSAVE.EXE"), c.Reset ? std::nullopt : std::optional(c.Current));
    }
}

TEST_F(InstallerTest, SettingsGoOnlyWhenAsked) {
    ASSERT_EQ(Install(SetupPath()), 0);
    ASSERT_TRUE(RegAdd(SettingsKey, "Glow", "REG_DWORD", "60"));
    ASSERT_EQ(UninstallAndWait(), 0);
    EXPECT_EQ(RegQuery(SettingsKey, "Glow"), "0x3c");

    ASSERT_EQ(Install(SetupPath()), 0);
    ASSERT_EQ(UninstallAndWait("/REMOVESETTINGS"), 0);
    ExpectNothingInstalled();
    EXPECT_FALSE(RegValues(SettingsKey)) << "the settings key is left";
}

TEST_F(InstallerTest, SetupFailsOnAReadOnlyTargetAndChangesNothing) {
    // A read-only lumenface.scr copied there by hand, and, for a first
    // install, a read-only file where the new one is written before it is
    // swapped in. Another saver is current.
    for (const char* readOnlyName : {"lumenface.scr", "lumenface.scr.new"}) {
        SCOPED_TRACE(readOnlyName);
        const bool handCopied = std::string(readOnlyName) == "lumenface.scr";
        fs::copy_file(HelperPath(), System32(readOnlyName));
        ASSERT_TRUE(RegAdd(DesktopKey, "SCRNSAVE.EXE", "REG_SZ", AnotherSaver));
        ASSERT_TRUE(RegAdd(DesktopKey, "ScreenSaveActive", "REG_SZ", "0"));
        {
            TImmutableFile readOnly(System32(readOnlyName));
            ASSERT_TRUE(readOnly.Done);

            const std::optional<int> code = Install(SetupPath());
            ASSERT_TRUE(code);
            EXPECT_NE(*code, 0);
            EXPECT_TRUE(ReadFile(System32(readOnlyName)) == Earlier) << "the read-only file was changed";
            EXPECT_EQ(Exists(System32("lumenface.scr")), handCopied) << "a lumenface.scr was written";
            if (handCopied) {
                EXPECT_FALSE(Exists(System32("lumenface.scr.new")));
            }
            EXPECT_FALSE(Exists(System32("lumenface.scr.old")));
            EXPECT_FALSE(Exists(Uninstaller().parent_path()));
            EXPECT_FALSE(RegValues(UninstallKey));
            EXPECT_EQ(RegQuery(DesktopKey, "SCRNSAVE.EXE"), AnotherSaver);
            EXPECT_EQ(RegQuery(DesktopKey, "ScreenSaveActive"), "0");
        }
        RemoveInstallation();
    }
}

TEST_F(InstallerTest, UninstallFailsOnAReadOnlyTargetAndChangesNothing) {
    ASSERT_EQ(Install(SetupPath()), 0);
    ASSERT_TRUE(RegAdd(SettingsKey, "Glow", "REG_DWORD", "60"));
    {
        TImmutableFile readOnly(System32("lumenface.scr"));
        ASSERT_TRUE(readOnly.Done);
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
