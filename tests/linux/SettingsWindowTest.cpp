// `lumenface --settings` on a private Xvfb server: the GTK window driven by
// keys through XTest as a user types them (mnemonics, Esc), its preview read
// back from the screen and matched against the faces the renderers draw, and
// the settings file read after it closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CairoCanvas.h"
#include "Clock.h"
#include "FaceFactory.h"
#include "Harness.h"
#include "IcuLocale.h"
#include "OleDate.h"
#include "ScopedEnv.h"
#include "Settings.h"
#include "SystemClock.h"
#include "XTestDisplay.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace lumenface::linuxhost {
namespace {

namespace fs = std::filesystem;
using e2e::TProcess;
using e2e::WaitUntil;

constexpr auto Generous = 60s;  // an upper bound on a busy machine, never a wait
constexpr int PreviewWidth = 320, PreviewHeight = 180;

// The box around the window's pure black pixels: the preview, where the
// clock is drawn on black.
TRect BlackBox(const TPicture& picture) {
    TRect box{picture.Width, picture.Height, 0, 0};
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            if (picture.At(x, y) == 0) {
                box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box;
}

std::optional<TRect> FindPreview(const TPicture& picture) {
    const TRect box = BlackBox(picture);
    if (box.Right - box.Left != PreviewWidth || box.Bottom - box.Top != PreviewHeight) return std::nullopt;
    return box;
}

// The frame of the settings as the renderers draw it at time t, after the
// frames of the two seconds before (so an afterglow has built up as in a
// window that has run for a while), 0x00RRGGBB.
std::vector<std::uint32_t> Render(const TClockSettings& settings, DATE t) {
    constexpr int Frames = 11;
    constexpr DATE FrameDays = 0.2 / 86400;
    TCairoCanvasFactory canvases;
    TIcuLocale locale;
    TFixedClock clock(DateToSystemTime(t - (Frames - 1) * FrameDays));
    const auto renderer = CreateClockRenderer(settings, TRect{0, 0, PreviewWidth, PreviewHeight},
                                              TRenderServices{canvases, locale, clock});
    std::vector<std::uint32_t> pixels(PreviewWidth * PreviewHeight, 0);
    TPixelSurface target{pixels.data(), PreviewWidth, PreviewHeight, PreviewWidth};
    for (int frame = Frames - 1; frame >= 0; --frame) {
        clock.Time = DateToSystemTime(t - frame * FrameDays);
        renderer->Paint(&target);
    }
    for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// How many preview pixels differ clearly from the settings' frame at the
// best of the frame times of the last two seconds.
int Mismatch(const TPicture& picture, const TRect& preview, const TClockSettings& settings) {
    const DATE now = SystemTimeToDate(TSystemClock().LocalNow());
    int best = PreviewWidth * PreviewHeight;
    for (int back = 0; back <= 10 && best > 0; ++back) {
        const std::vector<std::uint32_t> frame = Render(settings, now - back * 0.2 / 86400);
        int differ = 0;
        for (int y = 0; y < PreviewHeight; ++y)
            for (int x = 0; x < PreviewWidth; ++x) {
                const std::uint32_t a = picture.At(preview.Left + x, preview.Top + y), b = frame[y * PreviewWidth + x];
                for (int shift : {0, 8, 16})
                    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 48) {
                        ++differ;
                        break;
                    }
            }
        best = std::min(best, differ);
    }
    return best;
}

// The settings window, mapped: GTK also makes an unmapped leader window of
// the same class, so the title tells them apart.
::Window FindSettingsWindow(Display* display) {
    ::Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        const auto info = WindowInfo(display, children[i]);
        if (info && info->Viewable && WindowTitle(display, children[i]) == "Lumenface Settings") found = children[i];
    }
    if (children) XFree(children);
    return found;
}

class SettingsWindow : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(LUMENFACE_HOST_PATH)) << LUMENFACE_HOST_PATH << " was not built";
        std::string pattern = (fs::temp_directory_path() / "lumenface-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        File = Dir / "config" / "lumenface" / "settings";
        Config.emplace("XDG_CONFIG_HOME", (Dir / "config").c_str());
        X = std::make_unique<TXServer>(1024, 768);
        ASSERT_TRUE(X->Ready());
    }
    void TearDown() override {
        Host.reset();
        X.reset();
        fs::remove_all(Dir);
    }

    void WriteSettings(const std::string& text) {
        fs::create_directories(File.parent_path());
        std::ofstream(File, std::ios::binary) << text;
    }
    std::string ReadSettings() const {
        std::ifstream in(File, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Starts the window and waits until it shows its preview, focused.
    void Open() {
        Host = std::make_unique<TProcess>(std::vector<std::string>{LUMENFACE_HOST_PATH, "--settings"});
        ASSERT_TRUE(Host->Started());
        std::optional<TPicture> picture;
        const bool shown = WaitUntil(
            [&] {
                Window = FindSettingsWindow(X->Dpy);
                picture = Window ? Capture(X->Dpy, Window) : std::nullopt;
                return (picture && FindPreview(*picture)) || !Host->Running();
            },
            Generous, 50ms);
        ASSERT_TRUE(shown && Host->Running()) << "no settings window with its preview: " << Host->Output();
        XSetInputFocus(X->Dpy, Window, RevertToPointerRoot, CurrentTime);
        XSync(X->Dpy, False);
    }

    // A key with Alt held, as a mnemonic is typed.
    void Alt(const char* keysym) {
        const KeyCode alt = XKeysymToKeycode(X->Dpy, XK_Alt_L), key = XKeysymToKeycode(X->Dpy, XStringToKeysym(keysym));
        ASSERT_NE(key, 0) << keysym;
        XTestFakeKeyEvent(X->Dpy, alt, True, CurrentTime);
        XTestFakeKeyEvent(X->Dpy, key, True, CurrentTime);
        XTestFakeKeyEvent(X->Dpy, key, False, CurrentTime);
        XTestFakeKeyEvent(X->Dpy, alt, False, CurrentTime);
        XSync(X->Dpy, False);
    }

    // Waits until the preview shows the settings' frame; the last mismatch
    // and that of the nearest other face.
    bool WaitForPreview(const TClockSettings& settings, std::string& report) {
        return WaitUntil(
            [&] {
                const std::optional<TPicture> picture = Capture(X->Dpy, Window);
                const std::optional<TRect> preview = picture ? FindPreview(*picture) : std::nullopt;
                if (!preview) {
                    const TRect box = picture ? BlackBox(*picture) : TRect{};
                    report = "no preview on the screen: black from " + std::to_string(box.Left) + "," +
                             std::to_string(box.Top) + " to " + std::to_string(box.Right) + "," +
                             std::to_string(box.Bottom);
                    return false;
                }
                const int own = Mismatch(*picture, *preview, settings);
                int other = PreviewWidth * PreviewHeight;
                for (std::int32_t face = 0; face < 3; ++face)
                    if (face != settings.FaceKind) {
                        TClockSettings s = settings;
                        s.FaceKind = face;
                        other = std::min(other, Mismatch(*picture, *preview, s));
                    }
                report = std::to_string(own) + " pixels differ from the face, " + std::to_string(other) +
                         " from the nearest other face";
                return own * 4 < other && own < PreviewWidth * PreviewHeight / 100;
            },
            Generous, 100ms);
    }

    std::optional<int> WaitForExit() { return Host->Wait(Generous); }

    fs::path Dir, File;
    std::optional<TScopedEnv> Config;
    const TScopedEnv Backend{"GDK_BACKEND", "x11"};
    // Drawn with cairo, as XGetImage reads it back, and without GL: Mesa's
    // driver, opened and closed again while GDK probes for GL, leaves a block
    // that LeakSanitizer reports under no module it can name.
    const TScopedEnv Renderer{"GSK_RENDERER", "cairo"};
    const TScopedEnv NoGl{"GDK_DEBUG", "gl-disable"};
    std::unique_ptr<TXServer> X;
    std::unique_ptr<TProcess> Host;
    ::Window Window = 0;
};

TEST_F(SettingsWindow, OkUntouchedLeavesTheFileAsItWas) {
    // Every value differs from its default, so a value the window did not
    // open with would be written on OK.
    const std::string stored = "FaceKind=2\nDisplayDate=1\nDisplaySeconds=0\nGlow = 60\nAfterglow=30\nColor=#FF8000\n";
    WriteSettings(stored);
    Open();
    std::string report;
    EXPECT_TRUE(WaitForPreview(TClockSettings{2, true, false, 60, 30, RGB(0xFF, 0x80, 0x00)}, report)) << report;
    Alt("o");
    EXPECT_EQ(WaitForExit(), 0) << Host->Output();
    EXPECT_EQ(ReadSettings(), stored);
}

TEST_F(SettingsWindow, OkStoresWhatWasChangedAndNothingElse) {
    WriteSettings("Color = #00B0FF \nGlow=40\nAfterglow=30\nExtra=7\n");
    Open();
    Alt("s");  // the seven-segment face
    Alt("d");  // the date on
    Alt("w");  // the afterglow slider: to its start
    PressKey(X->Dpy, "Home");
    Alt("g");  // the glow slider: to its end
    PressKey(X->Dpy, "End");
    std::string report;
    EXPECT_TRUE(WaitForPreview(TClockSettings{1, true, true, 100, 0, RGB(0x00, 0xB0, 0xFF)}, report)) << report;
    Alt("o");
    EXPECT_EQ(WaitForExit(), 0) << Host->Output();
    EXPECT_EQ(ReadSettings(), "FaceKind=1\nDisplayDate=1\nGlow=100\nAfterglow=0\nColor = #00B0FF\nExtra=7\n");
}

TEST_F(SettingsWindow, OutOfRangeValuesShowTheNearestStateAndOkStoresIt) {
    WriteSettings("FaceKind=7\nGlow=250\nAfterglow=-5\n");
    Open();
    std::string report;
    EXPECT_TRUE(WaitForPreview(TClockSettings{0, false, true, 100, 0, RGB(0, 255, 0)}, report)) << report;
    Alt("o");
    EXPECT_EQ(WaitForExit(), 0) << Host->Output();
    EXPECT_EQ(ReadSettings(), "FaceKind=0\nGlow=100\nAfterglow=0\n");
}

// Each way of leaving without OK, after changing every setting but the colour.
TEST_F(SettingsWindow, CancelEscAndTheCloseButtonStoreNothing) {
    const std::string stored = "Glow=40\n# mine\n";
    const struct {
        const char* What;
        void (*Leave)(SettingsWindow&);
    } ways[] = {
        {"Cancel", [](SettingsWindow& t) { t.Alt("c"); }},
        {"Esc", [](SettingsWindow& t) { PressKey(t.X->Dpy, "Escape"); }},
        {"the close button", [](SettingsWindow& t) { SendDeleteWindow(t.X->Dpy, t.Window); }},
    };
    for (const auto& way : ways) {
        WriteSettings(stored);
        Open();
        Alt("t");
        Alt("d");
        Alt("e");
        Alt("g");
        PressKey(X->Dpy, "End");
        Alt("w");
        PressKey(X->Dpy, "End");
        std::string report;
        EXPECT_TRUE(WaitForPreview(TClockSettings{2, true, false, 100, 100, RGB(0, 255, 0)}, report))
            << way.What << ": " << report;
        way.Leave(*this);
        EXPECT_EQ(WaitForExit(), 0) << way.What << ": " << Host->Output();
        EXPECT_EQ(ReadSettings(), stored) << way.What;
    }
}

// The preview follows the face chosen, from the stored one to each other.
TEST_F(SettingsWindow, ThePreviewShowsTheFaceChosen) {
    Open();  // no settings file: the defaults
    std::string report;
    EXPECT_TRUE(WaitForPreview(DefaultSettings(), report)) << "analog at the start: " << report;
    const struct {
        const char* Key;
        std::int32_t Face;
    } choices[] = {{"t", 2}, {"s", 1}, {"a", 0}};
    for (const auto& choice : choices) {
        Alt(choice.Key);
        TClockSettings settings = DefaultSettings();
        settings.FaceKind = choice.Face;
        EXPECT_TRUE(WaitForPreview(settings, report)) << "face " << choice.Face << ": " << report;
    }
    PressKey(X->Dpy, "Escape");
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(File)) << "Esc wrote a settings file";
}

TEST(SettingsWithoutADisplay, SaysSoAndEndsWithOne) {
    const TScopedEnv noX("DISPLAY", nullptr), noWayland("WAYLAND_DISPLAY", nullptr);
    const e2e::TCommandResult run = e2e::RunCommand({LUMENFACE_HOST_PATH, "--settings"});
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_NE(run.Output.find("lumenface: --settings: cannot open a display for the settings window\n"),
              std::string::npos)
        << run.Output;
}

// The desktop entry offers the window as an action, and the desktop's own
// checker accepts it.
TEST(SettingsDesktopEntry, OffersTheSettingsWindowAndValidates) {
    const std::string entry = std::string(LUMENFACE_SOURCE_DIR) + "/resources/linux/lumenface.desktop";
    const e2e::TCommandResult check = e2e::RunCommand({"desktop-file-validate", entry});
    EXPECT_EQ(check.ExitCode, 0) << "desktop-file-validate (desktop-file-utils) missing or failed: " << check.Output;
    EXPECT_EQ(check.Output, "");
    std::ifstream in(entry);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\nActions=settings;\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\n[Desktop Action settings]\nName=Settings\nExec=lumenface --settings\n"),
              std::string::npos)
        << text.str();
}

}  // namespace
}  // namespace lumenface::linuxhost
