/*
 * Checks the way from stored settings to the state of the settings form and back. Each case goes
 * through FormOf and, with no control touched, through SettingsOf. Values the controls cannot show
 * become the nearest state they can, so storing an untouched form may change them, while the color
 * passes through whole.
 */
#include "SettingsForm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lumenface {
namespace {

struct TFormCase {
    const char* Name;
    TClockSettings Stored;
    TSettingsForm Shown;
    TClockSettings OkStores;  // with no control touched
};

// Lets GoogleTest print a case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const TFormCase& c) { return out << c.Name; }

class SettingsFormTest : public ::testing::TestWithParam<TFormCase> {};

TEST_P(SettingsFormTest, ShowsTheNearestStateAndStoresIt) {
    const TFormCase& c = GetParam();
    const TSettingsForm shown = FormOf(c.Stored);
    EXPECT_EQ(shown, c.Shown);
    // Converts the form just made, so the whole trip is covered: a stored glow of 250 shows as 100
    // and is stored as 100.
    EXPECT_EQ(SettingsOf(shown), c.OkStores);
}

// The settings list face kind, date, seconds, glow, afterglow and color. The last argument turns
// Name into part of the test's name, so names must be unique and hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Stored, SettingsFormTest,
    ::testing::Values(
        TFormCase{"Defaults", DefaultSettings(), {TFaceKind::Analog, false, true, 25, 0, 65280}, DefaultSettings()},
        TFormCase{"EachFaceAndBothBoxes", {1, true, false, 0, 100, 255}, {TFaceKind::SevenSegment, true, false, 0, 100, 255},
                  {1, true, false, 0, 100, 255}},
        TFormCase{"TextFace", {2, false, false, 60, 40, 0x123456}, {TFaceKind::Text, false, false, 60, 40, 0x123456},
                  {2, false, false, 60, 40, 0x123456}},
        TFormCase{"FaceKindSevenShowsAnalog", {7, false, true, 25, 0, 65280}, {TFaceKind::Analog, false, true, 25, 0, 65280},
                  {0, false, true, 25, 0, 65280}},
        TFormCase{"NegativeFaceKindShowsAnalog", {-1, false, true, 25, 0, 65280},
                  {TFaceKind::Analog, false, true, 25, 0, 65280}, {0, false, true, 25, 0, 65280}},
        TFormCase{"GlowAboveTheRangeAtTheTop", {0, false, true, 250, 101, 65280},
                  {TFaceKind::Analog, false, true, 100, 100, 65280}, {0, false, true, 100, 100, 65280}},
        TFormCase{"GlowBelowTheRangeAtZero", {0, false, true, -5, -2147483647 - 1, 65280},
                  {TFaceKind::Analog, false, true, 0, 0, 65280}, {0, false, true, 0, 0, 65280}},
        TFormCase{"ColorTopByteKeptUntilChosen", {0, false, true, 25, 0, 0xFF00FF00},
                  {TFaceKind::Analog, false, true, 25, 0, 0xFF00FF00}, {0, false, true, 25, 0, 0xFF00FF00}}),
    [](const ::testing::TestParamInfo<TFormCase>& info) { return std::string(info.param.Name); });

TEST(SettingsForm, SliderPositionsAreTheNearestEnd) {
    // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int
    // before the minus sign applies.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {-2147483647 - 1, 0}, {-1, 0}, {0, 0}, {1, 1}, {99, 99}, {100, 100}, {101, 100}, {2147483647, 100}};
    for (const auto& [stored, position] : cases) EXPECT_EQ(SliderPosition(stored), position) << stored;
}

}  // namespace
}  // namespace lumenface
