// The setup program tests' shared paths, look-ups and fixture.
#include "InstallerFixture.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace lumenface::e2e {

// These strings are built during static initialisation, in no fixed order against other source
// files, so read them from running tests and not from another file's global initialisers.
const std::string UninstallKey = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumenface)";
const std::string DesktopKey = R"(HKCU\Control Panel\Desktop)";
const std::string PendingKey = R"(HKLM\System\CurrentControlSet\Control\Session Manager)";
// Spelled as setup writes it to the registry. The tests compare it exactly, letter case included.
const std::string InstalledSaver = R"(C:\windows\system32\lumenface.scr)";
const std::string InstallFolder = R"(C:\Program Files\Lumenface)";
const std::string AnotherSaver = R"(C:\windows\system32\another.scr)";

// The version macro is a string literal, joined with its neighbours at compile time: "1.2.3" gives
// /lumenface-1.2.3-setup.exe.
std::string SetupPath() { return WindowsBuildDir() + "/lumenface-" LUMENFACE_VERSION "-setup.exe"; }
std::string EarlierSetupPath() { return WindowsBuildDir() + "/installer/lumenface-0.0.1-setup.exe"; }

// WINEPREFIX has to be set, as a path cannot be made from a null pointer. Keep relative without a
// leading slash: joining an absolute path would drop the prefix.
fs::path DriveC(const std::string& relative) { return fs::path(std::getenv("WINEPREFIX")) / "drive_c" / relative; }
fs::path System32(const std::string& name) { return DriveC("windows/system32/" + name); }
fs::path Uninstaller() { return DriveC("Program Files/Lumenface/uninstall.exe"); }

// Reads in binary so that the bytes can be compared whole. A file that cannot be opened gives
// nothing, while an empty one gives an empty string.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// An error during the look-up counts as not there, instead of throwing out of the test.
bool Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// Every value of a key ("    name    REG_TYPE    data" lines), or nothing
// when the key is missing. View is "" or "/reg:32" / "/reg:64".
std::optional<TRegValues> RegValues(const std::string& key, const std::string& view) {
    std::vector<std::string> args{"reg", "query", key};
    if (!view.empty()) args.push_back(view);
    const TCommandResult r = RunCommand(WineCommand(args), 30s);
    if (r.ExitCode != 0) return std::nullopt;
    // Four spaces separate the columns, so names with single spaces still match. The data is
    // optional for empty values, and the carriage return stays out of it. "    NoModify
    // REG_DWORD    0x1" gives NoModify, REG_DWORD and 0x1; the line naming the key does not match.
    static const std::regex line(R"(^    (.+?)    (REG_[A-Z_]+)(?:    (.*?))?\r?$)");
    TRegValues values;
    std::istringstream lines(r.Output);
    std::string text;
    std::smatch m;
    while (std::getline(lines, text))
        if (std::regex_match(text, m, line)) values[m[1]] = {m[2], m[3]};
    return values;
}

// Without /f, reg would ask for confirmation and wait for an answer. A false result means that reg
// failed.
bool RegDeleteValue(const std::string& key, const std::string& value) {
    return RunCommand(WineCommand({"reg", "delete", key, "/v", value, "/f"}), 30s).ExitCode == 0;
}

namespace {

// The ~nsuN.tmp folders in which a plainly started uninstaller runs its copy
// of itself, in the users' temporary folders.
std::vector<fs::path> UninstallerTempFolders() {
    // The folders are collected first and deleted by the caller, so no directory is changed while
    // it is being walked. A user without a Temp folder yields an empty walk through the error
    // code.
    std::vector<fs::path> folders;
    std::error_code error;
    for (const fs::directory_entry& user : fs::directory_iterator(DriveC("users"), error))
        for (const fs::directory_entry& entry : fs::directory_iterator(user.path() / "Temp", error))
            if (entry.path().filename().string().rfind("~nsu", 0) == 0) folders.push_back(entry.path());
    return folders;
}

}  // namespace

void ClearUninstallerCopies() {
    WaitWineIdle();  // every Wine process of the prefix, the copy too, has ended
    for (const fs::path& folder : UninstallerTempFolders()) fs::remove_all(folder);
    // The value is one list for the whole prefix, and it is deleted as a whole once a ~nsu path is
    // found in it.
    if (RegQuery(PendingKey, "PendingFileRenameOperations").value_or("").find("~nsu") != std::string::npos)
        RegDeleteValue(PendingKey, "PendingFileRenameOperations");
}

// Permission bits do not stop root, the immutable flag does. A failure is recorded but cannot stop
// the test from a constructor, so callers assert Done before they rely on the flag.
TImmutableFile::TImmutableFile(fs::path path) : Path(std::move(path)) {
    const TCommandResult r = RunCommand({"chattr", "+i", Path.string()}, 10s);
    Done = r.ExitCode == 0;
    EXPECT_TRUE(Done) << "chattr +i " << Path << " failed (it needs root, or CAP_LINUX_IMMUTABLE, "
                      << "and a file system with the immutable flag): " << r.Output;
}

TImmutableFile::~TImmutableFile() {
    // Clears the flag only if this object set it.
    if (Done) RunCommand({"chattr", "-i", Path.string()}, 10s);
}

std::string ValueOf(const TRegValues& values, const std::string& name) {
    const auto it = values.find(name);
    return it == values.end() ? "(missing)" : it->second.Type + " " + it->second.Data;
}

void InstallerTest::SetUp() {
    ASSERT_TRUE(RequireEnvironment());
    for (const std::string& path : {SetupPath(), EarlierSetupPath()})
        ASSERT_TRUE(Exists(path)) << path << " is missing: build the windows preset";
    Saver = ReadFile(SaverPath()).value_or("");
    Earlier = ReadFile(HelperPath()).value_or("");
    ASSERT_FALSE(Saver.empty());
    // The tests tell the two releases apart by these bytes alone; with equal files a replacement
    // could not be seen.
    ASSERT_NE(Saver, Earlier);
    // A value that does not exist is saved as empty, so TearDown knows to delete it rather than
    // write an empty string.
    for (const char* value : {"SCRNSAVE.EXE", "ScreenSaveActive"}) SavedDesktop[value] = RegQuery(DesktopKey, value);
    SavedSettings = DriveC("windows/temp/lumenface-settings-before-test.reg");
    fs::remove(SavedSettings);
    HadSettings = RegValues(SettingsKey).has_value() &&
                  RunCommand(WineCommand({"reg", "export", SettingsKey, WindowsPathOf(SavedSettings), "/y"}), 30s)
                          .ExitCode == 0;
    RemoveInstallation();
}

// Runs after failed tests as well, and undoes the installation by hand before it puts back the
// Desktop values and the settings.
void InstallerTest::TearDown() {
    RemoveInstallation();
    for (const auto& [value, data] : SavedDesktop) {
        if (data) RegAdd(DesktopKey, value, "REG_SZ", *data);
        else RegDeleteValue(DesktopKey, value);
    }
    // An import only adds and overwrites, so the key is deleted first; otherwise a Glow written by
    // a test would survive among the restored values.
    RegDeleteKey(SettingsKey);
    if (HadSettings) RunCommand(WineCommand({"reg", "import", WindowsPathOf(SavedSettings)}), 30s);
    fs::remove(SavedSettings);
}

// Works without the uninstaller, so it also clears a half-finished installation. Each step accepts
// that its target is missing, which lets SetUp, TearDown and a test call it at any point.
void InstallerTest::RemoveInstallation() {
    for (const char* name : {"lumenface.scr", "lumenface.scr.new", "lumenface.scr.old"}) {
        if (!Exists(System32(name))) continue;
        // A run that was cut short may have left the immutable flag on, and then not even root
        // could remove the file. The result is ignored, as the flag is usually not set.
        RunCommand({"chattr", "-i", System32(name).string()}, 10s);
        fs::remove(System32(name));
    }
    fs::remove_all(Uninstaller().parent_path());
    fs::remove(UninstallerCopy());
    if (RegValues(UninstallKey)) RegDeleteKey(UninstallKey);
    if (RegQuery(PendingKey, "PendingFileRenameOperations").value_or("").find("lumenface") != std::string::npos)
        RegDeleteValue(PendingKey, "PendingFileRenameOperations");
}

std::optional<int> InstallerTest::Install(const std::string& setup) {
    // After 120 seconds without an end there is no exit code, and the empty result never equals 0,
    // so a caller's comparison fails too.
    const TCommandResult r = RunCommand(WineCommand({setup, "/S"}), 120s);
    EXPECT_TRUE(r.ExitCode.has_value()) << setup << " did not end";
    return r.ExitCode;
}

// Kept outside the installation folder, so that the running copy does not stand in the way of that
// folder's removal.
fs::path InstallerTest::UninstallerCopy() { return DriveC("windows/temp/lumenface-uninstall-copy.exe"); }

std::optional<int> InstallerTest::UninstallAndWait(const std::string& options) {
    std::error_code error;
    fs::copy_file(Uninstaller(), UninstallerCopy(), fs::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << "no uninstaller to copy: " << error.message();
    // With no uninstaller there is nothing to run; the empty result also fails a caller that
    // expects 0.
    if (error) return std::nullopt;
    // _?= must come last and unquoted, spaces and all: cmd passes the line as it is.
    const std::string line = WindowsPathOf(UninstallerCopy()) + " /S " + options + " _?=" + InstallFolder;
    // With /REMOVESETTINGS the line ends in "/S /REMOVESETTINGS _?=C:\Program Files\Lumenface".
    // Everything after _?= is taken as the folder, so no option may follow it.
    const TCommandResult r = RunCommand(WineCommand({"cmd", "/c", line}), 120s);
    EXPECT_TRUE(r.ExitCode.has_value()) << "the uninstaller did not end";
    fs::remove(UninstallerCopy());
    return r.ExitCode;
}

void InstallerTest::ExpectInstalled(const std::string& version, const std::string& file) {
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binaries. A missing
    // file never equals the expected bytes.
    EXPECT_TRUE(ReadFile(System32("lumenface.scr")) == file) << "System32 holds another lumenface.scr";
    EXPECT_FALSE(Exists(System32("lumenface.scr.new")));
    EXPECT_TRUE(Exists(Uninstaller()));
    const std::optional<TRegValues> entry = RegValues(UninstallKey, "/reg:64");
    // Ends only this helper, not the test that called it; the lookup below needs the entry.
    ASSERT_TRUE(entry) << "no Uninstall entry";
    EXPECT_EQ(entry->count("DisplayVersion") ? entry->at("DisplayVersion").Data : "", version);
}

// Looks at neither lumenface.scr.old nor the Desktop values; tests that care about those check
// them on their own.
void InstallerTest::ExpectNothingInstalled() {
    EXPECT_FALSE(Exists(System32("lumenface.scr")));
    EXPECT_FALSE(Exists(System32("lumenface.scr.new")));
    EXPECT_FALSE(Exists(Uninstaller().parent_path())) << "the uninstaller's folder is left";
    EXPECT_FALSE(RegValues(UninstallKey)) << "the Uninstall entry is left";
}

std::unique_ptr<TProcess> InstallerTest::StartInstalledSaver() {
    const TScreenSize screen = ScreenSize();
    // The pointer moves before the saver starts, so this move is not input to it.
    XMouseMove(screen.Width / 2, screen.Height / 2);
    return StartFullScreenSaver({InstalledSaver, "/s"});
}

void InstallerTest::ExpectEndsOnAKey(TProcess& saver) {
    XKey("space");
    const std::optional<int> code = saver.Wait(ExitTimeout);
    // Reading the code of a saver that has not ended would be undefined, so this check comes
    // first.
    ASSERT_TRUE(code) << "the saver is still running";
    EXPECT_EQ(*code, 0) << saver.Output();
}

}  // namespace lumenface::e2e
