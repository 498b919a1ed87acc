// lumenface.scr /s under Wine while the screen changes its size (a RandR
// mode of Xvfb): the window follows the new screen and the clock is drawn
// for it, when the screen shrinks and when it grows back.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Harness.h"

namespace lumenface::e2e {
namespace {

const std::string& Key = SettingsKey;

constexpr int FullWidth = 1920;
constexpr int FullHeight = 1080;
const std::string SmallMode = "lumenface-1280x720";
constexpr int SmallWidth = 1280;
constexpr int SmallHeight = 720;

bool XRandr(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xrandr"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, 20s).ExitCode == 0;
}

bool ScreenIs(int width, int height) {
    const TScreenSize size = ScreenSize();
    return size.Width == width && size.Height == height;
}

// Xvfb's screen can take any mode up to the size it started with: this one
// offers a smaller mode through RandR, and puts the screen back to its full
// size when done. The change itself goes through the Windows display
// settings (the helper): Wine tells its windows of a change it made itself
// with WM_DISPLAYCHANGE, as Windows does, and of one made with xrandr alone
// it tells nothing.
class TScreenModes {
public:
    TScreenModes() {
        // Both fail harmlessly when an earlier run left the mode in place.
        XRandr({"--newmode", SmallMode, "74.25", "1280", "1390", "1430", "1650", "720", "725", "730", "750"});
        XRandr({"--addmode", "screen", SmallMode});
    }
    ~TScreenModes() {
        if (!ScreenIs(FullWidth, FullHeight) && !Switch(FullWidth, FullHeight))
            XRandr({"--output", "screen", "--mode", std::to_string(FullWidth) + "x" + std::to_string(FullHeight)});
        EXPECT_TRUE(WaitUntil([] { return ScreenIs(FullWidth, FullHeight); }, 30s))
            << "the screen did not come back to its full size";
    }
    TScreenModes(const TScreenModes&) = delete;
    TScreenModes& operator=(const TScreenModes&) = delete;

    static bool Switch(int width, int height) {
        const TCommandResult r = RunCommand(
            WineCommand({HelperPath(), "display-mode", std::to_string(width), std::to_string(height)}), 30s);
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        return r.ExitCode == 0 && ScreenIs(width, height);
    }
};

// What a region of the screen shows, counted from its 8-bit RGB pixels.
struct TRegionCounts {
    int Yellow = 0;  // the caption
    int Green = 0;   // the default clock colour at full strength
};

TRegionCounts CountOnScreen(int left, int top, int width, int height) {
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) +
                             "+" + std::to_string(top);
    const TCommandResult r = RunCommand({"import", "-window", "root", "-crop", crop, "-depth", "8", "rgb:-"}, 30s);
    TRegionCounts counts;
    if (r.ExitCode != 0 || r.Output.size() != static_cast<std::size_t>(width) * height * 3) return counts;
    for (std::size_t i = 0; i + 2 < r.Output.size(); i += 3) {
        const int red = static_cast<unsigned char>(r.Output[i]);
        const int green = static_cast<unsigned char>(r.Output[i + 1]);
        const int blue = static_cast<unsigned char>(r.Output[i + 2]);
        counts.Yellow += red >= 200 && green >= 200 && blue <= 60;
        counts.Green += red <= 60 && green >= 200 && blue <= 60;
    }
    return counts;
}

// The saver's window covers exactly the screen of the given size, and its
// picture is drawn for that screen: the caption in its lower-right corner
// and the analog dial's centre dot in its middle.
bool SaverFits(int width, int height, std::string& seen) {
    seen = RunCommand(WineCommand({HelperPath(), "find-saver"}), StartTimeout).Output;
    const std::string whole = "0,0," + std::to_string(width) + "," + std::to_string(height);
    if (Field(seen, "screen") != whole || Field(seen, "window1.rect") != whole) return false;
    const TRegionCounts caption = CountOnScreen(width - 400, height - 60, 400, 60);
    const TRegionCounts centre = CountOnScreen(width / 2 - 8, height / 2 - 8, 16, 16);
    seen += "caption.yellow=" + std::to_string(caption.Yellow) + "\ncentre.green=" + std::to_string(centre.Green) +
            "\n";
    return caption.Yellow > 30 && centre.Green > 10;
}

class DisplayChangeE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Saved.emplace(); }
    static void TearDownTestSuite() { Saved->Restore(); }
    void SetUp() override {
        ASSERT_TRUE(RequireEnvironment());
        ASSERT_TRUE(ScreenIs(FullWidth, FullHeight)) << "these tests need a 1920 x 1080 screen";
        RegDeleteKey(Key);  // the analog face in green, no date
    }
    static inline std::optional<TSavedSettings> Saved;
};

TEST_F(DisplayChangeE2ETest, TheWindowAndTheClockFollowTheScreenAsItShrinksAndGrows) {
    const TScreenModes modes;
    TProcess saver(WineCommand({SaverPath(), "/s"}));
    ASSERT_TRUE(saver.Started());
    std::string seen;
    EXPECT_TRUE(WaitUntil([&] { return SaverFits(FullWidth, FullHeight, seen) || !saver.Running(); }, 60s, 300ms))
        << seen;
    ASSERT_TRUE(saver.Running()) << saver.Output();

    ASSERT_TRUE(TScreenModes::Switch(SmallWidth, SmallHeight));
    EXPECT_TRUE(WaitUntil([&] { return SaverFits(SmallWidth, SmallHeight, seen) || !saver.Running(); }, 60s, 300ms))
        << "after shrinking to 1280 x 720:\n" << seen;
    ASSERT_TRUE(saver.Running()) << saver.Output();

    ASSERT_TRUE(TScreenModes::Switch(FullWidth, FullHeight));
    EXPECT_TRUE(WaitUntil([&] { return SaverFits(FullWidth, FullHeight, seen) || !saver.Running(); }, 60s, 300ms))
        << "after growing back to 1920 x 1080:\n" << seen;
    ASSERT_TRUE(saver.Running()) << saver.Output();

    XMouseMove(FullWidth / 2, FullHeight / 2);
    XKey("space");
    const std::optional<int> code = saver.Wait(ExitTimeout);
    ASSERT_TRUE(code.has_value()) << "the saver is still running";
    EXPECT_EQ(*code, 0) << saver.Output();
}

}  // namespace
}  // namespace lumenface::e2e
