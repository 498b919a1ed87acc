// The Windows 9x password hooks of lumenface.scr, for real under Wine: Wine
// reports Windows 98 to the saver, stand-in components of ours sit in the
// prefix's system directory, and each records its calls to a log.
//
// Everything set up here lives only as long as these tests: the registry
// values are put back as they were, the copied DLLs removed and Wine's own
// mpr.dll restored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"

namespace lumenface::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* AppKey = "HKCU\\Software\\Wine\\AppDefaults\\lumenface.scr";
constexpr const char* OverridesKey = "HKCU\\Software\\Wine\\AppDefaults\\lumenface.scr\\DllOverrides";
constexpr const char* DesktopKey = "HKCU\\Control Panel\\Desktop";
// The saver asks for no password within this time of its start.
constexpr Milliseconds GracePeriod = 7000ms;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
    return fields;
}

fs::path FixtureBinaries() { return fs::path(WindowsBuildDir()) / "fixtures"; }

fs::path SystemDirectory() {
    const char* prefix = std::getenv("WINEPREFIX");
    return fs::path(prefix != nullptr ? prefix : "") / "drive_c" / "windows" / "system32";
}

// Copies through a temporary name and a rename, so that a process that has
// the old file mapped keeps its pages.
void CopyReplacing(const fs::path& from, const fs::path& to) {
    const fs::path temporary = to.string() + ".lumenface-new";
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
    fs::rename(temporary, to);
}

// A file placed for the scope. An original is kept beside it under a
// ".lumenface-saved" name and moved back afterwards; an original left saved
// by an earlier, interrupted run is restored first.
class TPlacedFile {
public:
    TPlacedFile(const fs::path& source, fs::path target)
        : Target(std::move(target)), Saved(Target.string() + ".lumenface-saved") {
        if (fs::exists(Saved)) fs::rename(Saved, Target);
        if (fs::exists(Target)) fs::rename(Target, Saved);
        CopyReplacing(source, Target);
    }
    ~TPlacedFile() {
        std::error_code ignored;
        if (fs::exists(Saved, ignored))
            fs::rename(Saved, Target, ignored);
        else
            fs::remove(Target, ignored);
    }
    TPlacedFile(const TPlacedFile&) = delete;
    TPlacedFile& operator=(const TPlacedFile&) = delete;

private:
    fs::path Target;
    fs::path Saved;
};

// One registry value as "wine reg query" shows it: type and data.
struct TRegValue {
    std::string Type;
    std::string Data;
};

std::optional<TRegValue> QueryValue(const std::string& key, const std::string& name) {
    const TCommandResult r = RunCommand(WineCommand({"reg", "query", key, "/v", name}), ExitTimeout);
    if (r.ExitCode != 0) return std::nullopt;
    std::istringstream lines(r.Output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string valueName;
        TRegValue value;
        if (words >> valueName >> value.Type && valueName == name && value.Type.rfind("REG_", 0) == 0) {
            std::getline(words >> std::ws, value.Data);
            if (!value.Data.empty() && value.Data.back() == '\r') value.Data.pop_back();
            return value;
        }
    }
    return std::nullopt;
}

bool KeyExists(const std::string& key) {
    return RunCommand(WineCommand({"reg", "query", key}), ExitTimeout).ExitCode == 0;
}

void DeleteValue(const std::string& key, const std::string& name) {
    RunCommand(WineCommand({"reg", "delete", key, "/v", name, "/f"}), ExitTimeout);
}

// Sets a registry value for the scope and puts back what was there: the old
// type and data, or no value, or no key at all when the key was made here.
class TScopedValue {
public:
    TScopedValue(std::string key, std::string name, const std::string& type, const std::string& data,
                 std::string ownedKey)
        : Key(std::move(key)), Name(std::move(name)), OwnedKey(std::move(ownedKey)) {
        KeyExisted = KeyExists(OwnedKey.empty() ? Key : OwnedKey);
        Previous = QueryValue(Key, Name);
        EXPECT_TRUE(RegAdd(Key, Name, type, data)) << "cannot set " << Key << " " << Name;
    }
    ~TScopedValue() {
        if (Previous)
            RegAdd(Key, Name, Previous->Type, Previous->Data);
        else if (!KeyExisted && !OwnedKey.empty())
            RegDeleteKey(OwnedKey);
        else
            DeleteValue(Key, Name);
    }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    std::string Key;
    std::string Name;
    std::string OwnedKey;  // a key this value may have created, removed with it
    bool KeyExisted = true;
    std::optional<TRegValue> Previous;
};

// The prefix set up as Windows 98 for lumenface.scr with a password wanted and
// our MPR.DLL in the system directory, for the whole suite.
class TWin98Prefix {
public:
    TWin98Prefix()
        : Overrides(OverridesKey, "mpr", "REG_SZ", "native", AppKey),
          Version(AppKey, "Version", "REG_SZ", "win98", AppKey),
          UsePassword(DesktopKey, "ScreenSaveUsePassword", "REG_DWORD", "1", ""),
          Mpr(FixtureBinaries() / "mpr.dll", SystemDirectory() / "mpr.dll") {}

private:
    // Declared in this order so that the app key, made by the first, goes last.
    TScopedValue Overrides;
    TScopedValue Version;
    TScopedValue UsePassword;
    TPlacedFile Mpr;
};

class PasswordE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("WINEPREFIX") == nullptr || !fs::exists(FixtureBinaries() / "password.cpl") ||
            !fs::exists(FixtureBinaries() / "mpr.dll"))
            return;  // SetUp reports it
        Prefix = new TWin98Prefix;
    }
    static void TearDownTestSuite() {
        delete Prefix;
        Prefix = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(RequireEnvironment());
        ASSERT_TRUE(fs::exists(FixtureBinaries() / "password.cpl"))
            << "stand-in components not built in " << FixtureBinaries();
        ASSERT_NE(Prefix, nullptr);
        char pattern[] = "/tmp/lumenface-password-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
        // The stand-ins find their log and answer through this variable, which
        // Wine hands on to the programs it starts.
        setenv("LUMENFACE_FIXTURE_DIR", WindowsPath(Dir.string()).c_str(), 1);
        SetAnswer(0);
        const TScreenSize screen = ScreenSize();
        XMouseMove(screen.Width / 2, screen.Height / 2);
    }
    void TearDown() override {
        unsetenv("LUMENFACE_FIXTURE_DIR");
        std::error_code ignored;
        if (!Dir.empty()) fs::remove_all(Dir, ignored);
    }

    void SetAnswer(int answer) const { std::ofstream(Dir / "accept") << answer; }

    // The calls the stand-ins recorded, one per line, fields split at '|'.
    std::vector<std::vector<std::string>> Calls() const {
        std::vector<std::vector<std::string>> calls;
        std::ifstream file(Dir / "calls.log");
        for (std::string line; std::getline(file, line);) calls.push_back(Split(line, '|'));
        return calls;
    }

    std::unique_ptr<TPlacedFile> InstallSystemCpl() const {
        return std::make_unique<TPlacedFile>(FixtureBinaries() / "password.cpl",
                                             SystemDirectory() / "password.cpl");
    }

    // Starts the saver full screen and waits until its window is ready for
    // input, its start tick taken.
    std::unique_ptr<TProcess> StartSaver(const std::string& scr) const {
        return StartFullScreenSaver({scr, "/s"});
    }

    // The grace period is the saver's own time, counted from the start tick
    // it took before it was ready: past it once this much has gone by since.
    static void WaitPastGracePeriod() { std::this_thread::sleep_for(GracePeriod + 500ms); }

    void ExpectEndsWithZero(TProcess& saver) const {
        const std::optional<int> code = saver.Wait(ExitTimeout);
        ASSERT_TRUE(code.has_value()) << "the saver is still running";
        EXPECT_EQ(*code, 0) << saver.Output();
    }

    // After a refused password: the saver is back in its message loop with
    // its one window, and still there a while later (that nothing happens
    // can only be watched for a time; the wait starts once it is back).
    void ExpectKeepsRunning(TProcess& saver) const {
        std::string found;
        const bool back = WaitUntil(
            [&] {
                found = RunCommand(WineCommand({HelperPath(), "find-saver"}), StartTimeout).Output;
                return Field(found, "window1.responding") == "1" || !saver.Running();
            },
            StartTimeout, 200ms);
        EXPECT_TRUE(back) << "the saver did not take messages again: " << found;
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(saver.Running()) << "the saver ended: " << saver.Output();
        found = RunCommand(WineCommand({HelperPath(), "find-saver"}), StartTimeout).Output;
        EXPECT_EQ(Field(found, "count"), "1") << found;
    }

    static TWin98Prefix* Prefix;
    fs::path Dir;
};

TWin98Prefix* PasswordE2ETest::Prefix = nullptr;

const std::string SystemCplPath = "c:\\windows\\system32\\password.cpl";
const std::string SystemMprPath = "c:\\windows\\system32\\mpr.dll";

TEST_F(PasswordE2ETest, AKeyWithinTheGracePeriodEndsWithoutAsking) {
    const auto cpl = InstallSystemCpl();
    auto saver = StartSaver(SaverPath());
    XKey("space");
    ExpectEndsWithZero(*saver);
    EXPECT_TRUE(Calls().empty()) << "the password was asked for within the grace period";
}

TEST_F(PasswordE2ETest, ARefusedPasswordKeepsTheSaverRunningAndAnAcceptedOneEndsIt) {
    const auto cpl = InstallSystemCpl();
    auto saver = StartSaver(SaverPath());
    WaitPastGracePeriod();

    XKey("space");
    ASSERT_TRUE(WaitUntil([&] { return Calls().size() == 1; }, ExitTimeout)) << "the component was not called";
    ExpectKeepsRunning(*saver);

    SetAnswer(1);
    XKey("space");
    ExpectEndsWithZero(*saver);

    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i + 1));
        // VerifyScreenSavePwd|module|window|class|cursor count|answer
        ASSERT_EQ(calls[i].size(), 6u);
        EXPECT_EQ(calls[i][0], "VerifyScreenSavePwd");
        EXPECT_EQ(Lower(calls[i][1]), SystemCplPath);
        EXPECT_EQ(calls[i][3], "WindowsScreenSaverClass") << "not called with the saver's window";
        EXPECT_GE(std::stoi(calls[i][4]), 0) << "the cursor was hidden during the check";
        EXPECT_EQ(calls[i][5], i == 0 ? "0" : "1");
    }
    EXPECT_EQ(calls[0][2], calls[1][2]) << "two different windows";
}

TEST_F(PasswordE2ETest, AComponentBesideTheSaverOrInTheCurrentDirectoryIsNeverLoaded) {
    // A copy of the saver with a refusing PASSWORD.CPL next to it, started
    // from that folder; the system directory has none.
    ASSERT_FALSE(fs::exists(SystemDirectory() / "password.cpl"));
    const fs::path folder = Dir / "beside";
    fs::create_directory(folder);
    fs::copy_file(SaverPath(), folder / "lumenface.scr");
    fs::copy_file(FixtureBinaries() / "password.cpl", folder / "PASSWORD.CPL");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    auto saver = StartSaver((folder / "lumenface.scr").string());
    fs::current_path(previous);
    WaitPastGracePeriod();

    // Without a component in the system directory there is no password to
    // ask for: the key ends the saver, and the decoy was never called.
    XKey("space");
    ExpectEndsWithZero(*saver);
    EXPECT_TRUE(Calls().empty()) << "the decoy beside the saver was loaded: " << Calls()[0][1];
}

struct TChangeCase {
    const char* Name;
    std::vector<std::string> Args;
    const char* Owner;  // as the stand-in prints the handle
};

class ChangePasswordE2ETest : public PasswordE2ETest, public ::testing::WithParamInterface<TChangeCase> {};

TEST_P(ChangePasswordE2ETest, CallsTheSystemMprWithTheOwner) {
    std::vector<std::string> args{SaverPath()};
    args.insert(args.end(), GetParam().Args.begin(), GetParam().Args.end());
    const TCommandResult r = RunCommand(WineCommand(args), StartTimeout + ExitTimeout);
    ASSERT_EQ(r.ExitCode, 0) << r.Output;

    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u) << "PwdChangePasswordA was not called once";
    const std::vector<std::string> expected{"PwdChangePasswordA", SystemMprPath, "SCRSAVE",
                                            GetParam().Owner, "0", "0"};
    std::vector<std::string> call = calls[0];
    if (call.size() > 1) call[1] = Lower(call[1]);
    EXPECT_EQ(call, expected);
}

void PrintTo(const TChangeCase& c, std::ostream* os) { *os << c.Name; }

INSTANTIATE_TEST_SUITE_P(PasswordE2E, ChangePasswordE2ETest,
                         ::testing::Values(TChangeCase{"Owner", {"/a", "4660"}, "1234"},
                                           TChangeCase{"SignExtended", {"/a", "-1"}, "ffffffffffffffff"},
                                           TChangeCase{"NoOwner", {"/a"}, "0"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lumenface::e2e
