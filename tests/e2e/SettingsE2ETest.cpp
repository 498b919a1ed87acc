// lumenface.scr /c: under Wine: the Settings dialog appears, a user works its
// controls with the keyboard (their mnemonics, the trackbar keys, Enter for
// OK, Esc for Cancel), and the registry holds what was chosen. With the handle
// of a window after the colon the dialog belongs to that window, which the
// helper program makes and which works the controls through their messages.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Harness.h"

namespace lumenface::e2e {
namespace {

const std::string& Key = SettingsKey;

class SettingsE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RequireEnvironment());
        Saved.emplace();  // the values as they were, put back after the test
        RegDeleteKey(Key);
    }
    void TearDown() override { Saved->Restore(); }

    // Starts the dialog and waits until its window is mapped on the X screen,
    // has the keyboard focus and runs its modal loop (it answers a message);
    // the X window id, or nothing. The window is named before it is mapped,
    // and focusing an unmapped window fails, so all are tried again until
    // they succeed.
    std::optional<std::string> Open(const std::string& switchText) {
        Dialog = std::make_unique<TProcess>(WineCommand({SaverPath(), switchText}));
        EXPECT_TRUE(Dialog->Started());
        std::string window;
        bool focused = false;
        WaitUntil(
            [&] {
                if (!Dialog->Running()) return true;
                const TCommandResult found =
                    RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^Settings$"}, 30s);
                window = found.Output.substr(0, found.Output.find('\n'));
                focused = !window.empty() &&
                          RunCommand({"xdotool", "windowfocus", "--sync", window}, 30s).ExitCode == 0 &&
                          Field(RunCommand(WineCommand({HelperPath(), "find-dialog", "Settings"}), StartTimeout)
                                    .Output,
                                "dialog.responding") == "1";
                return focused;
            },
            StartTimeout, 200ms);
        if (!focused) {
            ADD_FAILURE() << "no Settings dialog appeared and took the focus: " << Dialog->Output();
            return std::nullopt;
        }
        return window;
    }
    // Keys to the focused dialog, one at a time, as a user types them. The
    // dialog takes them from its queue in order, each to the control that has
    // the focus when it is taken.
    void Keys(std::initializer_list<const char*> keys) {
        for (const char* key : keys) EXPECT_EQ(RunCommand({"xdotool", "key", key}, 30s).ExitCode, 0) << key;
    }
    void ExpectExitsWithZero() {
        const std::optional<int> code = Dialog->Wait(ExitTimeout);
        ASSERT_TRUE(code.has_value()) << "the dialog is still open";
        EXPECT_EQ(*code, 0) << Dialog->Output();
    }

    std::optional<TSavedSettings> Saved;
    std::unique_ptr<TProcess> Dialog;
};

TEST_F(SettingsE2ETest, OkStoresTheSixValues) {
    ASSERT_TRUE(Open("/c:0"));
    // Text face, date on, seconds off, glow to the strong end, afterglow one page up.
    Keys({"alt+t", "alt+d", "alt+e", "alt+g", "End", "alt+w", "Next", "Return"});
    ExpectExitsWithZero();
    const std::map<std::string, std::string> expected{
        {"FaceKind", "0x2"}, {"DisplayDate", "0x1"}, {"DisplaySeconds", "0x0"},
        {"Glow", "0x64"},    {"Afterglow", "0x14"},  {"Color", "0xff00"}};
    for (const auto& [name, data] : expected) EXPECT_EQ(RegQuery(Key, name).value_or("missing"), data) << name;
}

TEST_F(SettingsE2ETest, EscStoresNothing) {
    ASSERT_TRUE(RegAdd(Key, "Glow", "REG_DWORD", "80"));
    ASSERT_TRUE(Open("/c:0"));
    Keys({"alt+s", "alt+d", "alt+g", "Home", "Escape"});
    ExpectExitsWithZero();
    EXPECT_EQ(RegQuery(Key, "Glow").value_or("missing"), "0x50");
    EXPECT_FALSE(RegQuery(Key, "FaceKind").has_value());
    EXPECT_FALSE(RegQuery(Key, "DisplayDate").has_value());
}

TEST_F(SettingsE2ETest, ShowsTheStoredSettingsAndEnterKeepsThem) {
    for (const auto& [name, data] : {std::pair{"FaceKind", "1"}, {"DisplayDate", "1"}, {"DisplaySeconds", "0"},
                                     {"Glow", "250"}, {"Afterglow", "7"}, {"Color", "255"}})
        ASSERT_TRUE(RegAdd(Key, name, "REG_DWORD", data));
    ASSERT_TRUE(Open("/c:0"));
    Keys({"Return"});
    ExpectExitsWithZero();
    // Glow 250 is shown at the end of its range and stored so.
    const std::map<std::string, std::string> expected{
        {"FaceKind", "0x1"}, {"DisplayDate", "0x1"}, {"DisplaySeconds", "0x0"},
        {"Glow", "0x64"},    {"Afterglow", "0x7"},   {"Color", "0xff"}};
    for (const auto& [name, data] : expected) EXPECT_EQ(RegQuery(Key, name).value_or("missing"), data) << name;
}

TEST_F(SettingsE2ETest, OwnedByTheWindowAfterTheColonAndOkStoresTheControls) {
    const TCommandResult r =
        RunCommand(WineCommand({HelperPath(), "owner", WindowsPath(SaverPath())}), 3 * StartTimeout);
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    const std::string& report = r.Output;
    ASSERT_EQ(Field(report, "dialog"), "found") << report;
    EXPECT_EQ(Field(report, "dialog.owner_matched"), "1") << report;
    // Modal to its owner: the owner is disabled while the dialog is open and
    // enabled again when it closes.
    EXPECT_EQ(Field(report, "owner.enabled_while_open"), "0") << report;
    EXPECT_EQ(Field(report, "owner.enabled_after"), "1") << report;
    // Nothing stored yet: the defaults.
    EXPECT_EQ(Field(report, "opened.radios"), "100") << report;
    EXPECT_EQ(Field(report, "opened.date"), "0") << report;
    EXPECT_EQ(Field(report, "opened.seconds"), "1") << report;
    EXPECT_EQ(Field(report, "opened.glow"), "25") << report;
    EXPECT_EQ(Field(report, "opened.afterglow"), "0") << report;
    EXPECT_EQ(Field(report, "opened.swatch"), "00ff00") << report;
    // The colour chooser opened over the dialog and took 255,128,0.
    EXPECT_EQ(Field(report, "chooser"), "found") << report;
    EXPECT_EQ(Field(report, "chooser.owner_is_settings"), "1") << report;
    EXPECT_EQ(Field(report, "chooser.closed"), "1") << report;
    EXPECT_EQ(Field(report, "before_ok.radios"), "001") << report;
    EXPECT_EQ(Field(report, "before_ok.swatch"), "0080ff") << report;
    EXPECT_EQ(Field(report, "exit"), "0") << report;

    const std::map<std::string, std::string> expected{
        {"FaceKind", "0x2"}, {"DisplayDate", "0x1"}, {"DisplaySeconds", "0x0"},
        {"Glow", "0x46"},    {"Afterglow", "0x23"},  {"Color", "0x80ff"}};
    for (const auto& [name, data] : expected) EXPECT_EQ(RegQuery(Key, name).value_or("missing"), data) << name;
}

}  // namespace
}  // namespace lumenface::e2e
