#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lumenface {
namespace {

struct TCommandLineCase {
    const char* Arg1;
    const char* Arg2;
    TSaverMode Mode;
    std::int32_t Parent;
};

// Arguments 1 and 2 as the platform's splitting hands them over.
const TCommandLineCase CommandLineCases[] = {
    {"", "", smSaver, 0},
    {"/s", "", smSaver, 0},
    {"/S", "", smSaver, 0},
    {"/p", "1234", smPreview, 1234},
    {"/p", "", smPreview, 0},
    {"/p", "window", smPreview, 0},
    {"/P", "1234", smSaver, 0},
    {"/a", "1234", smChangePassword, 1234},
    {"/A", "1234", smSaver, 0},
    {"/c:1234", "", smConfigure, 1234},
    {"/c:", "", smConfigure, 0},
    {"/c:0x1F", "99", smConfigure, 31},
    {"/c", "", smSaver, 0},
    {"/c", "1234", smSaver, 0},
    {"/C:1234", "", smSaver, 0},
    {"/p1234", "", smSaver, 0},
    {"-p", "1234", smSaver, 0},
    {"/s", "1234", smSaver, 0},
};

TEST(CommandLineTest, EveryCommandLineSelectsItsMode) {
    for (const TCommandLineCase& c : CommandLineCases) {
        const TCommandLine parsed = ParseCommandLine(c.Arg1, c.Arg2);
        EXPECT_EQ(parsed.Mode, c.Mode) << "'" << c.Arg1 << "' '" << c.Arg2 << "'";
        EXPECT_EQ(parsed.ParentWindow, c.Parent) << "'" << c.Arg1 << "' '" << c.Arg2 << "'";
    }
}

struct THandleCase {
    std::string Text;
    std::uint32_t Bits;  // the handle's 32-bit pattern
};

const THandleCase HandleCases[] = {
    {"1234", 1234},
    {"0", 0},
    {"0x1F", 31},
    {"0X1f", 31},
    {"x1F", 31},
    {"X1F", 31},
    {"$ff", 255},
    {"$FF", 255},
    {"12x", 0},
    {"-1", 0xFFFFFFFFu},
    {"+5", 5},
    {"   42", 42},
    {" -$10", 0xFFFFFFF0u},
    {"1234 ", 0},                // a trailing blank, inside one quoted argument
    {"\t42", 0},                 // only code 32 counts as a blank
    {"", 0},
    {"   ", 0},
    {"-", 0},
    {"+", 0},
    {"$", 0},
    {"0x", 0},
    {"--1", 0},
    {"- 1", 0},
    {"2147483647", 0x7FFFFFFFu},
    {"2147483648", 0},           // outside the signed 32-bit range
    {"-2147483648", 0x80000000u},
    {"-2147483649", 0},
    {"99999999999999999999999", 0},
    {"000000000000001", 1},      // leading zeros are digits, not width
    {"$FFFFFFFF", 0xFFFFFFFFu},  // 8 hex digits: the whole pattern
    {"0x80000000", 0x80000000u},
    {"$123456789", 0},           // 9 hex digits
    {"0x000000001", 0},          // 9 hex digits, even when the value fits
    {"0x1G", 0},
    {"1e3", 0},
    {"12.5", 0},
};

TEST(CommandLineTest, HandleTextParsesOrGivesZero) {
    for (const THandleCase& c : HandleCases) {
        EXPECT_EQ(static_cast<std::uint32_t>(ParseHandle(c.Text)), c.Bits) << "'" << c.Text << "'";
    }
}

TEST(CommandLineTest, HandleTextIsReadOnlyWithinItsView) {
    // A view into a longer text ends where the view ends.
    const std::string line = "/c:77 and more";
    EXPECT_EQ(ParseCommandLine(std::string_view(line).substr(0, 5), "").ParentWindow, 77);
}

}  // namespace
}  // namespace lumenface
