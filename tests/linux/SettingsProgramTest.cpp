// XScreenSaver's settings program (Debian's xscreensaver-settings) with
// Lumenface selected, run as the daemon's user with the installed hack, its
// settings description, and a ~/.xscreensaver holding the README's
// programs: lines: the preview pane starts the hack as the user's command
// line plus --window-id and shows the clock in the stored settings, and
// choosing only the face in the hack's settings saves a command line with
// --face and nothing else of ours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FileStore.h"
#include "HostChecks.h"
#include "SaverUser.h"
#include "ScopedEnv.h"
#include "Settings.h"
#include "XTestDisplay.h"

namespace lumenface::linuxhost {
namespace {

namespace fs = std::filesystem;
using e2e::TProcess;
using e2e::WaitUntil;

constexpr auto Generous = 60s;  // an upper bound on a busy machine, never a wait
constexpr const char* ProgramClass = "xscreensaver-settings";

// A hack the settings program runs in its preview pane: the options before
// the --window-id it appends, and that window.
struct TPreview {
    std::vector<std::string> Options;
    Window Id = 0;
};

std::vector<std::string> CommandLine(const fs::path& process) {
    std::ifstream in(process / "cmdline", std::ios::binary);
    std::vector<std::string> argv;
    for (std::string arg; std::getline(in, arg, '\0');) argv.push_back(arg);
    return argv;
}

// The running process of the program that ends in "--window-id ID", if any.
std::optional<TPreview> RunningPreview(const fs::path& program) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::vector<std::string> argv = CommandLine(entry.path());
        if (argv.size() < 3 || argv[argv.size() - 2] != "--window-id") continue;
        if (fs::read_symlink(entry.path() / "exe", error) != program) continue;
        TPreview preview;
        preview.Options.assign(argv.begin() + 1, argv.end() - 2);
        preview.Id = static_cast<Window>(std::strtoul(argv.back().c_str(), nullptr, 0));
        return preview;
    }
    return std::nullopt;
}

// The programs: list of the README's XScreenSaver example, as a user
// copies it into ~/.xscreensaver.
std::string ReadmePrograms() {
    std::ifstream in(LUMENFACE_README);
    std::string list;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        const std::size_t text = line.find_first_not_of(' ');
        if (!inside && text != std::string::npos && line.compare(text, 9, "programs:") == 0) inside = true;
        if (inside && line.find("```") != std::string::npos) break;
        if (inside) list += line.substr(std::min(line.size(), text)) + "\n";
    }
    return list;
}

// The options a ~/.xscreensaver gives the program in its programs: entry
// (continued lines joined), nothing when the program is not there.
std::optional<std::vector<std::string>> SavedOptions(const fs::path& file, const std::string& program) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::size_t programs = all.find("\nprograms:");
    const std::size_t start = programs == std::string::npos ? programs : all.find(program, programs);
    if (start == std::string::npos) return std::nullopt;
    const std::size_t end = all.find("\\n", start);
    std::string entry = all.substr(start + program.size(), end - start - program.size());
    for (std::size_t joint; (joint = entry.find("\\\n")) != std::string::npos;) entry.replace(joint, 2, " ");
    std::istringstream words(entry);
    std::vector<std::string> options;
    for (std::string word; words >> word;) options.push_back(word);
    return options;
}

Window TopLevelOf(Display* display, Window window) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
        XFree(children);
        if (parent == root) return window;
        window = parent;
    }
}

class XScreenSaverSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(User.Install());
        Hack = fs::canonical(User.Hack());
        // Stored: the defaults in the colour the face checks look for.
        TClockSettings stored = DefaultSettings();
        stored.Color = RGB(FaceColor >> 16, (FaceColor >> 8) & 0xFF, FaceColor & 0xFF);
        TFileSettingsStore store((User.Home() / "config/lumenface/settings").string());
        SaveSettings(store, stored);
        // The README's lines, the hack found on the PATH as the daemon's
        // own are.
        const std::string programs = ReadmePrograms();
        ASSERT_NE(programs.find("lumenface --root"), std::string::npos) << "no programs: list in the README";
        User.WriteFile(".xscreensaver", "mode: one\n"
                                        "selected: 0\n"
                                        "splash: False\n" +
                                            programs + "\n");
        X = std::make_unique<TXServer>(1600, 1000);
        ASSERT_TRUE(X->Ready());
        const TScopedEnv noDaemonWindow("XSCREENSAVER_WINDOW", nullptr);
        const TScopedEnv noAccessibilityBus("NO_AT_BRIDGE", "1");
        Program = std::make_unique<TProcess>(User.AsWithHackXml({"dbus-run-session", "xscreensaver-settings"}));
        ASSERT_TRUE(Program->Started());
    }
    void TearDown() override {
        X.reset();  // the settings program and its hack end with their display
        if (Program && !Program->Wait(Generous)) Program->Kill();
    }

    // Waits until the preview runs with exactly these options.
    bool WaitForPreview(const std::vector<std::string>& options) {
        return WaitUntil(
            [&] {
                Preview = RunningPreview(Hack);
                return (Preview && Preview->Options == options) || !Program->Running();
            },
            Generous, 50ms) &&
               Program->Running();
    }
    // The settings program's viewable top-level windows other than `except`,
    // override-redirect (menus) or not.
    Window WaitForWindow(Window except, bool overrideRedirect, Milliseconds timeout = Generous) {
        Window found = 0;
        WaitUntil(
            [&] {
                for (const Window window : FindAllByClass(X->Dpy, ProgramClass)) {
                    const std::optional<TWindowInfo> info = WindowInfo(X->Dpy, window);
                    if (window != except && info && info->Viewable && info->Width > 1 &&
                        info->OverrideRedirect == overrideRedirect)
                        found = window;
                }
                return found != 0 || !Program->Running();
            },
            timeout, 50ms);
        return found;
    }
    void Focus(Window window) {
        XSetInputFocus(X->Dpy, window, RevertToPointerRoot, CurrentTime);
        XSync(X->Dpy, False);
    }
    // Gives the window the focus and presses the keys until what they open
    // is there: a window just mapped may not yet take keys. Each try waits
    // a few seconds, so a slow answer is not pressed away.
    Window PressUntilOpen(Window window, std::initializer_list<const char*> keys, Window except,
                          bool overrideRedirect) {
        Window opened = 0;
        WaitUntil(
            [&] {
                Focus(window);
                PressKeys(X->Dpy, keys);
                opened = WaitForWindow(except, overrideRedirect, 5s);
                return opened != 0 || !Program->Running();
            },
            Generous, 0ms);
        return opened;
    }

    TSaverUser User;
    fs::path Hack;  // the installed program the hack's name leads to
    std::unique_ptr<TXServer> X;
    std::unique_ptr<TProcess> Program;
    std::optional<TPreview> Preview;
};

TEST_F(XScreenSaverSettings, ThePreviewPaneShowsTheClockStartedAsTheUsersCommandLineAndItsWindowId) {
    std::string problem = "no preview started";
    WaitUntil(
        [&] {
            Preview = RunningPreview(Hack);
            const std::optional<TPicture> picture = Preview ? Capture(X->Dpy, Preview->Id) : std::nullopt;
            if (picture) problem = FaceProblem(*picture, {0, 0, picture->Width, picture->Height});
            return problem.empty() || !Program->Running();
        },
        Generous, 100ms);
    EXPECT_EQ(problem, "") << Program->Output();
    ASSERT_TRUE(Preview) << Program->Output();
    EXPECT_EQ(Preview->Options, std::vector<std::string>{"--root"}) << "nothing of ours beyond the user's line";
}

TEST_F(XScreenSaverSettings, ChoosingOnlyTheFaceSavesTheFaceAndNothingElseOfOurs) {
    ASSERT_TRUE(WaitForPreview({"--root"})) << Program->Output();
    const Window main = TopLevelOf(X->Dpy, Preview->Id);
    ASSERT_NE(main, 0u);
    const Window dialog = PressUntilOpen(main, {"Alt_L", "s"}, main, false);  // Settings...
    ASSERT_NE(dialog, 0u) << "no settings dialog: " << Program->Output();
    // The face list is the dialog's first control: open it and choose its
    // fourth entry, the text face.
    ASSERT_NE(PressUntilOpen(dialog, {"space"}, 0, true), 0u) << "the face list did not open";
    for (int i = 0; i < 3; ++i) PressKey(X->Dpy, "Down");
    PressKey(X->Dpy, "Return");
    EXPECT_TRUE(WaitForPreview({"--root", "--face", "text"}))
        << testing::PrintToString(Preview ? Preview->Options : std::vector<std::string>{});
    // Save, the dialog's last control, one step back from its first.
    Focus(dialog);
    PressKeys(X->Dpy, {"Shift_L", "Tab"});
    PressKey(X->Dpy, "space");
    std::optional<std::vector<std::string>> saved;
    WaitUntil(
        [&] {
            saved = SavedOptions(User.Home() / ".xscreensaver", "lumenface");
            return (saved && *saved != std::vector<std::string>{"--root"}) || !Program->Running();
        },
        Generous, 100ms);
    ASSERT_TRUE(saved) << "the hack's entry is gone: " << Program->Output();
    EXPECT_EQ(*saved, (std::vector<std::string>{"--root", "--face", "text"}));
}

}  // namespace
}  // namespace lumenface::linuxhost
