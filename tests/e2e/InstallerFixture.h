// What the setup program's end-to-end tests share: the prefix's paths and
// keys, registry and file look-ups, and a fixture that starts every test from
// no installation and leaves none, with the Desktop values and the settings
// key as they were, so the other tests of the prefix see nothing of it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"

namespace lumenface::e2e {

namespace fs = std::filesystem;

extern const std::string UninstallKey;
extern const std::string DesktopKey;
extern const std::string PendingKey;
extern const std::string InstalledSaver;
extern const std::string InstallFolder;
extern const std::string AnotherSaver;

std::string SetupPath();
// An earlier release whose lumenface.scr differs: it carries the helper.
std::string EarlierSetupPath();

// A path inside the prefix's drive C:.
fs::path DriveC(const std::string& relative);
fs::path System32(const std::string& name);
fs::path Uninstaller();

std::optional<std::string> ReadFile(const fs::path& path);
bool Exists(const fs::path& path);

struct TRegValue {
    std::string Type;
    std::string Data;
};
using TRegValues = std::map<std::string, TRegValue>;

// Every value of a key, or nothing when the key is missing. View is "" or
// "/reg:32" / "/reg:64".
std::optional<TRegValues> RegValues(const std::string& key, const std::string& view = "");
bool RegDeleteValue(const std::string& key, const std::string& value);
// "TYPE DATA" of a value, or "(missing)".
std::string ValueOf(const TRegValues& values, const std::string& name);

// What a reboot would clear once a plainly started uninstaller's copy has
// ended: its ~nsuN.tmp folder, and the deletions it left waiting.
void ClearUninstallerCopies();

// Makes a file in the prefix one that nobody can change or remove, root
// included, until destroyed: how a read-only target looks to the programs.
class TImmutableFile {
public:
    explicit TImmutableFile(fs::path path);
    ~TImmutableFile();
    TImmutableFile(const TImmutableFile&) = delete;
    TImmutableFile& operator=(const TImmutableFile&) = delete;
    bool Done = false;

private:
    fs::path Path;
};

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::string WindowsPathOf(const fs::path& path) { return WindowsPath(path.string()); }

    // Whatever an installation or a test left: files, folder, entry, the
    // uninstaller's copy and a deletion waiting for the reboot.
    void RemoveInstallation();
    // Runs a setup program silently; its exit code.
    std::optional<int> Install(const std::string& setup);
    static fs::path UninstallerCopy();
    // Runs the uninstaller silently so that its exit code is the result: an
    // NSIS uninstaller started plainly copies itself away and returns at
    // once; a copy started with _?=FOLDER works in place and waits.
    std::optional<int> UninstallAndWait(const std::string& options = "");

    void ExpectInstalled(const std::string& version, const std::string& file);
    void ExpectNothingInstalled();

    // Starts the lumenface.scr in System32 as the saver and waits until its
    // window is ready for input.
    std::unique_ptr<TProcess> StartInstalledSaver();
    // The window is ready for input, so one key ends it.
    static void ExpectEndsOnAKey(TProcess& saver);

    std::string Saver;    // this build's lumenface.scr
    std::string Earlier;  // the earlier release's
    std::map<std::string, std::optional<std::string>> SavedDesktop;
    fs::path SavedSettings;
    bool HadSettings = false;
};

}  // namespace lumenface::e2e
