// lumenface.scr /s under Wine with each face stored in the registry: a
// screenshot of the Xvfb screen has the face's pixels where its geometry puts
// them on a 1920 x 1080 screen, the caption in yellow at the lower right and
// black everywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"

namespace lumenface::e2e {
namespace {

const std::string& Key = SettingsKey;

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

struct TRgb {
    int R, G, B;
    bool operator==(const TRgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TRgb& c) {
    return out << "(" << c.R << "," << c.G << "," << c.B << ")";
}

// A blue far from the caption's yellow, stored as the COLORREF 0x00BBGGRR.
constexpr TRgb FaceColor{0x20, 0x80, 0xFF};
const std::string FaceColorRef = "0xFF8020";
constexpr TRgb Black{0, 0, 0};

bool IsYellow(const TRgb& c) { return c.R >= 200 && c.G >= 200 && c.B <= 60; }

// A binary PPM (P6) as the screenshot tool writes it, 8 or 16 bits a channel.
class TImage {
public:
    bool Load(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::size_t at = 0;
        auto token = [&]() {
            for (;;) {
                while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
                if (at < data.size() && data[at] == '#') {
                    while (at < data.size() && data[at] != '\n') ++at;
                    continue;
                }
                break;
            }
            const std::size_t start = at;
            while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
            return std::atoi(data.substr(start, at - start).c_str());
        };
        if (data.rfind("P6", 0) != 0) return false;
        at = 2;
        Width = token();
        Height = token();
        const int maxValue = token();
        ++at;  // the single blank after the header
        if (Width <= 0 || Height <= 0 || maxValue <= 0 || maxValue > 65535) return false;
        const std::size_t bytes = maxValue > 255 ? 2 : 1;
        const std::size_t count = static_cast<std::size_t>(Width) * Height * 3;
        if (data.size() - at < count * bytes) return false;
        Channels.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at + i * bytes);
            const long value = bytes == 2 ? (p[0] << 8) | p[1] : p[0];
            Channels[i] = static_cast<std::uint8_t>((value * 255 + maxValue / 2) / maxValue);
        }
        return true;
    }
    TRgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * Width + x) * 3;
        return {Channels[i], Channels[i + 1], Channels[i + 2]};
    }
    // How many pixels of the rectangle (right and bottom exclusive) pass.
    int Count(int left, int top, int right, int bottom, const std::function<bool(const TRgb&)>& test) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (test(At(x, y))) ++n;
        return n;
    }
    int Width = 0;
    int Height = 0;

private:
    std::vector<std::uint8_t> Channels;
};

// Fails with the first pixel of the rectangle that is not black.
void ExpectBlack(const TImage& image, int left, int top, int right, int bottom, const char* what) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (image.At(x, y) != Black) {
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << image.At(x, y);
                return;
            }
}

struct TShot {
    TImage Image;
    std::tm Time{};  // the local time the screenshot was taken at
};

// Whether the picture holds a painted frame: the caption at the lower right.
bool ShowsTheCaption(const TImage& image) {
    return image.Count(ScreenWidth - 500, ScreenHeight - 80, ScreenWidth, ScreenHeight, IsYellow) > 100;
}

class FacesE2ETest : public ::testing::Test {
protected:
    // The stored values as they were, read once and put back after the last test.
    static void SetUpTestSuite() { Saved.emplace(); }
    static void TearDownTestSuite() { Saved->Restore(); }
    void SetUp() override {
        ASSERT_TRUE(RequireEnvironment());
        const TScreenSize screen = ScreenSize();
        ASSERT_EQ(screen.Width, ScreenWidth) << "these tests need a 1920 x 1080 screen";
        ASSERT_EQ(screen.Height, ScreenHeight) << "these tests need a 1920 x 1080 screen";
        RegDeleteKey(Key);
        XMouseMove(ScreenWidth / 2, ScreenHeight / 2);
    }

    // Runs the saver with the face stored (the other settings at their
    // defaults: seconds on, glow 25, no afterglow, no date), takes a
    // screenshot once it has painted, then ends it with a key.
    std::optional<TShot> Show(int faceKind) {
        EXPECT_TRUE(RegAdd(Key, "FaceKind", "REG_DWORD", std::to_string(faceKind)));
        EXPECT_TRUE(RegAdd(Key, "Color", "REG_DWORD", FaceColorRef));
        const std::unique_ptr<TProcess> saver = StartFullScreenSaver({SaverPath(), "/s"});
        if (!saver->Running()) return std::nullopt;  // reported
        // The first frame comes after the run reaches its message loop:
        // screenshots are taken until one shows a whole frame (the caption is
        // drawn last), and that one is checked.
        const std::string path = ::testing::TempDir() + "lumenface-face" + std::to_string(faceKind) + ".ppm";
        std::optional<TShot> shot;
        bool failed = false;
        const bool painted = WaitUntil(
            [&] {
                shot = TakeShot(path, failed);
                return failed || (shot && ShowsTheCaption(shot->Image));
            },
            StartTimeout, 200ms);
        EXPECT_TRUE(painted) << "no painted frame appeared on the screen";
        if (!painted || failed) shot.reset();
        std::remove(path.c_str());
        XKey("space");
        const std::optional<int> code = saver->Wait(ExitTimeout);
        EXPECT_TRUE(code.has_value()) << "the saver is still running";
        EXPECT_EQ(code.value_or(-1), 0) << saver->Output();
        return shot;
    }

    // A screenshot and the local time it was taken at; taken again when the
    // hour changed while it was being taken. Sets `failed` (reported) when
    // no picture could be had.
    static std::optional<TShot> TakeShot(const std::string& path, bool& failed) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::time_t before = std::time(nullptr);
            if (!Screenshot(path)) {
                ADD_FAILURE() << "the screenshot failed";
                failed = true;
                return std::nullopt;
            }
            const std::time_t after = std::time(nullptr);
            TShot taken;
            localtime_r(&before, &taken.Time);
            std::tm late{};
            localtime_r(&after, &late);
            if (late.tm_hour != taken.Time.tm_hour) continue;
            if (!taken.Image.Load(path) || taken.Image.Width != ScreenWidth || taken.Image.Height != ScreenHeight) {
                ADD_FAILURE() << path << " is not a 1920 x 1080 picture";
                failed = true;
                return std::nullopt;
            }
            return taken;
        }
        return std::nullopt;
    }

    static inline std::optional<TSavedSettings> Saved;
};

// What every face shares: the caption, drawn in yellow 5 pixels in from the
// lower-right corner, and black corners (no date line on the left).
void ExpectCaptionAndBlackCorners(const TImage& image) {
    // The caption's font is 1080 / 32 = 33 pixels high.
    const int captionTop = ScreenHeight - 80;
    const int captionLeft = ScreenWidth - 500;
    EXPECT_GT(image.Count(captionLeft, captionTop, ScreenWidth, ScreenHeight, IsYellow), 100)
        << "no yellow caption at the lower right";
    int right = -1, bottom = -1, top = ScreenHeight;
    for (int y = captionTop; y < ScreenHeight; ++y)
        for (int x = captionLeft; x < ScreenWidth; ++x)
            if (image.At(x, y) != Black) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
                top = std::min(top, y);
            }
    EXPECT_GE(right, ScreenWidth - 20) << "the caption does not reach the right edge";
    EXPECT_LT(right, ScreenWidth - 5) << "the caption reaches into the 5-pixel margin";
    EXPECT_GE(bottom, ScreenHeight - 20);
    EXPECT_LT(bottom, ScreenHeight - 5);
    EXPECT_GT(top, ScreenHeight - 50) << "the caption is more than one line high";
    ExpectBlack(image, 0, 0, 100, 100, "top-left corner");
    ExpectBlack(image, ScreenWidth - 100, 0, ScreenWidth, 100, "top-right corner");
    ExpectBlack(image, 0, ScreenHeight - 100, 100, ScreenHeight, "bottom-left corner (no date)");
    ExpectBlack(image, ScreenWidth - 100, ScreenHeight - 200, ScreenWidth, ScreenHeight - 100, "above the caption");
}

TEST_F(FacesE2ETest, AnalogDialDotsAndCentreInTheFaceColour) {
    const std::optional<TShot> shot = Show(0);
    ASSERT_TRUE(shot);
    const TImage& image = shot->Image;
    // Radius 415 around (960, 540): the hour dots at 12, 3, 6 and 9 o'clock
    // (radius 16) and a minute dot between them (radius 8, dot 7).
    for (const auto& [x, y] : {std::pair{960, 125}, {1375, 540}, {960, 955}, {545, 540}, {1238, 232}})
        EXPECT_EQ(image.At(x, y), FaceColor) << "dot at (" << x << ", " << y << ")";
    // The centre dot (radius 8) lies over the hands' roots.
    EXPECT_EQ(image.Count(955, 535, 966, 546, [](const TRgb& c) { return c == FaceColor; }), 11 * 11);
    // Outside the dial, glow included, nothing but black.
    for (const int r : {480, 530}) {
        for (int step = 0; step < 720; ++step) {
            const double angle = step * 3.14159265358979323846 / 360;
            const int x = 960 + static_cast<int>(std::lround(std::sin(angle) * r));
            const int y = 540 - static_cast<int>(std::lround(std::cos(angle) * r));
            if (image.At(x, y) != Black) {
                ADD_FAILURE() << "ring " << r << ": (" << x << ", " << y << ") is " << image.At(x, y);
                break;
            }
        }
    }
    ExpectCaptionAndBlackCorners(image);
}

// A point well inside each segment, in cell units (x across, y up from the
// baseline; 100 units are the digit's height).
constexpr int SegmentProbes[7][2] = {{29, 6}, {33, 51}, {37, 93}, {9, 28}, {14, 75}, {58, 75}, {54, 30}};
constexpr int DigitPatterns[10] = {125, 96, 47, 103, 114, 87, 95, 100, 127, 119};

// The digit in the cell at (x, baseline) of the height: lit segments in the
// face colour, the others not; a digit of -1 is an empty cell.
void ExpectDigit(const TImage& image, int x, int baseline, int height, int digit, const char* what) {
    const int pattern = digit < 0 ? 0 : DigitPatterns[digit];
    for (int k = 0; k < 7; ++k) {
        const int px = x + SegmentProbes[k][0] * height / 100;
        const int py = baseline - SegmentProbes[k][1] * height / 100;
        const bool lit = (pattern & (1 << k)) != 0;
        EXPECT_EQ(image.At(px, py) == FaceColor, lit)
            << what << " " << digit << ", segment " << k << " at (" << px << ", " << py << "): " << image.At(px, py);
    }
}

TEST_F(FacesE2ETest, SevenSegmentHourDigitsAndSteadyColon) {
    const std::optional<TShot> shot = Show(1);
    ASSERT_TRUE(shot);
    const TImage& image = shot->Image;
    const int hour = shot->Time.tm_hour;
    // Digit height 216, baseline 648; with seconds the hour tens cell starts
    // at 461 and the units at 650; below 10 o'clock the tens cell is empty.
    ExpectDigit(image, 461, 648, 216, hour >= 10 ? hour / 10 : -1, "hour tens");
    ExpectDigit(image, 650, 648, 216, hour % 10, "hour units");
    // The colon at 839, lit in every frame when seconds are shown: dots of
    // radius 18 at heights 72 and 144, leaning by the full slant of 10%.
    EXPECT_EQ(image.At(846, 576), FaceColor) << "lower colon dot";
    EXPECT_EQ(image.At(853, 504), FaceColor) << "upper colon dot";
    EXPECT_NE(image.At(850, 540), FaceColor) << "between the colon dots";
    // Nothing above or below the display, glow included: the digits span the
    // rows 432 to 648.
    ExpectBlack(image, 0, 0, ScreenWidth, 360, "above the digits");
    ExpectBlack(image, 0, 720, ScreenWidth, ScreenHeight - 200, "below the digits");
    ExpectBlack(image, 0, 0, 400, ScreenHeight - 200, "left of the digits");
    ExpectCaptionAndBlackCorners(image);
}

TEST_F(FacesE2ETest, TextCentredInABandAcrossTheMiddle) {
    const std::optional<TShot> shot = Show(2);
    ASSERT_TRUE(shot);
    const TImage& image = shot->Image;
    // The font is 1080 / 6 = 180 pixels high; the line is centred.
    const auto face = [](const TRgb& c) { return c == FaceColor; };
    EXPECT_GT(image.Count(0, 440, ScreenWidth, 640, face), 5000) << "no text across the middle";
    int left = ScreenWidth, right = -1, top = ScreenHeight, bottom = -1;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (face(image.At(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_NEAR((left + right) / 2, ScreenWidth / 2, 30) << left << ".." << right;
    EXPECT_NEAR((top + bottom) / 2, ScreenHeight / 2, 40) << top << ".." << bottom;
    EXPECT_GT(top, 540 - 110);
    EXPECT_LT(bottom, 540 + 110);
    EXPECT_GT(right - left, 500) << "the time is shorter than five characters";
    ExpectBlack(image, 0, 0, ScreenWidth, 380, "above the text");
    ExpectBlack(image, 0, 700, ScreenWidth, ScreenHeight - 200, "below the text");
    ExpectCaptionAndBlackCorners(image);
}

}  // namespace
}  // namespace lumenface::e2e
