// The shared command-line parser: the settings options as both programs read
// them, the Linux host's modes and window ids, and the messages for bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Options.h"

namespace lumenface {
namespace {

// argv for a parser: the program name, then the arguments.
class TArgv {
public:
    TArgv(std::initializer_list<std::string> args) : TArgv(std::vector<std::string>(args)) {}
    // The order matters: the program name goes in first, and the pointers are taken only when
    // Strings is complete, because an insertion moves the strings and would leave earlier pointers
    // dangling. The closing null is not counted: {"--root"} gives two strings and three pointers.
    explicit TArgv(std::vector<std::string> args) : Strings(std::move(args)) {
        Strings.insert(Strings.begin(), "prog");
        for (std::string& s : Strings) Pointers.push_back(s.data());
        Pointers.push_back(nullptr);
    }
    int Argc() { return static_cast<int>(Strings.size()); }
    char** Argv() { return Pointers.data(); }

private:
    // Pointers points into the strings held here, so a copy of the object would still point into
    // the original; the tests use each one in place.
    std::vector<std::string> Strings;
    std::vector<char*> Pointers;
};

// The argv lives only until this returns, so what the options keep must be their own copies; the
// tests read Output and the rest afterwards.
THostOptions Host(std::vector<std::string> args) {
    TArgv argv(std::move(args));
    return ParseHostOptions(argv.Argc(), argv.Argv());
}

TSnapOptions Snap(std::vector<std::string> args) {
    TArgv argv(std::move(args));
    return ParseSnapOptions(argv.Argc(), argv.Argv());
}

// A command line that a parser refuses, and the message it refuses it with.
struct TBadCase {
    // An initializer_list does not own its elements. The array behind it lives as long as the
    // array of cases it is written in, so a case must not be copied out and used beyond that.
    std::initializer_list<std::string> Args;
    std::string Message;
};

// Each case, handed to `parse`, ends in EUsage with the case's message.
template <typename TParse>
void ExpectRefused(std::span<const TBadCase> cases, TParse parse) {
    // Each case runs even after another has failed, since both failures below are non-fatal. An
    // exception of another type is not caught here and ends the test as a failure. The message is
    // compared whole, so a change of wording in the parser needs the same change in the tables.
    for (const TBadCase& c : cases) {
        const std::string args = testing::PrintToString(std::vector<std::string>(c.Args));
        try {
            parse(c);
            ADD_FAILURE() << c.Message << ": accepted " << args;
        } catch (const EUsage& e) {
            EXPECT_EQ(std::string(e.what()), c.Message) << args;
        }
    }
}

// Both ways to give a value are used, --face=text and --glow 7. The colour has three different
// channels, so that swapped ones would show: #102030 is red 0x10, green 0x20, blue 0x30.
TEST(Options, SettingsOverridesApplyOnlyWhatWasGiven) {
    TArgv argv{"--face=text", "--glow", "7", "--colour", "#102030", "--no-seconds", "--out", "x.png"};
    const TSnapOptions options = ParseSnapOptions(argv.Argc(), argv.Argv());
    TClockSettings settings = DefaultSettings();
    settings.Afterglow = 33;
    settings.DisplayDate = true;
    options.Settings.ApplyTo(settings);
    EXPECT_EQ(settings.FaceKind, StoredFaceKind(TFaceKind::Text));
    EXPECT_EQ(settings.Glow, 7);
    EXPECT_EQ(settings.Color, RGB(0x10, 0x20, 0x30));
    EXPECT_FALSE(settings.DisplaySeconds);
    EXPECT_EQ(settings.Afterglow, 33) << "not on the command line: kept";
    EXPECT_TRUE(settings.DisplayDate) << "not on the command line: kept";
}

// A mode switch may be repeated. --window-id takes the place of --root in whichever order they
// come, so --root --window-id 7 --root still ends in WindowId with 7. An id is decimal or hex,
// with 0x or 0X, up to the 32-bit maximum: 4194311 and 0x400007 are the same id, and 4294967295 is
// 0xFFFFFFFF.
TEST(Options, HostModes) {
    struct TCase {
        std::initializer_list<std::string> Args;
        THostMode Mode;
        // 0 stands for no id; the parser refuses it as a value of --window-id, so the two cannot
        // be confused.
        std::uint32_t WindowId;
    };
    const TCase cases[] = {
        {{}, THostMode::Window, 0},
        {{"--fullscreen"}, THostMode::FullScreen, 0},
        {{"--root"}, THostMode::Root, 0},
        {{"--root", "--root"}, THostMode::Root, 0},
        {{"--window-id", "4194311"}, THostMode::WindowId, 4194311},
        {{"--window-id=0x400007"}, THostMode::WindowId, 0x400007},
        {{"--window-id", "0XFFFFFFFF"}, THostMode::WindowId, 0xFFFFFFFF},
        {{"--window-id", "4294967295"}, THostMode::WindowId, 0xFFFFFFFF},
        // The settings program's preview: the user's --root, then its own id.
        {{"--root", "--window-id", "0x400006"}, THostMode::WindowId, 0x400006},
        {{"--window-id", "0x400006", "--root"}, THostMode::WindowId, 0x400006},
        {{"--root", "--window-id", "7", "--root"}, THostMode::WindowId, 7},
        {{"--settings"}, THostMode::Settings, 0},
        {{"--settings", "--settings"}, THostMode::Settings, 0},
        // --idle is the saver, with or without --fullscreen.
        {{"--idle", "300"}, THostMode::FullScreen, 0},
        {{"--fullscreen", "--idle=1"}, THostMode::FullScreen, 0},
        {{"--idle", "5", "--fullscreen"}, THostMode::FullScreen, 0},
    };
    for (const TCase& c : cases) {
        const THostOptions options = Host(c.Args);
        EXPECT_EQ(options.Mode, c.Mode) << testing::PrintToString(std::vector<std::string>(c.Args));
        EXPECT_EQ(options.WindowId, c.WindowId) << testing::PrintToString(std::vector<std::string>(c.Args));
    }
}

TEST(Options, HostSettingsAndSwitches) {
    const THostOptions options = Host({"--face", "seven-segment", "--afterglow", "100", "--date", "--no-shm"});
    EXPECT_EQ(options.Settings.FaceKind, TFaceKind::SevenSegment);
    EXPECT_EQ(options.Settings.Afterglow, 100);
    EXPECT_EQ(options.Settings.DisplayDate, true);
    // An option not given stays empty instead of holding a default, which is what lets the stored
    // value through when the overrides are applied.
    EXPECT_FALSE(options.Settings.Glow.has_value());
    EXPECT_TRUE(options.NoShm);
    EXPECT_TRUE(Host({"--help"}).Help);
    EXPECT_FALSE(Host({}).NoShm);
}

// Which host a run uses, with and without $WAYLAND_DISPLAY: the hack modes
// name X11 windows whatever is asked.
TEST(Options, HostBackends) {
    struct TCase {
        std::initializer_list<std::string> Args;
        bool WithWaylandDisplay;
        bool WithoutWaylandDisplay;
    };
    // With neither --x11 nor --wayland the display variable decides, for the window and for
    // --fullscreen. --x11, --root and --window-id give X11 in both columns, --wayland and --idle
    // give Wayland in both.
    const TCase cases[] = {
        {{}, true, false},
        {{"--fullscreen"}, true, false},
        {{"--x11"}, false, false},
        {{"--fullscreen", "--x11", "--x11"}, false, false},
        {{"--wayland"}, true, true},
        {{"--wayland", "--fullscreen", "--output", "HEADLESS-2"}, true, true},
        {{"--root"}, false, false},
        {{"--root", "--x11"}, false, false},
        {{"--window-id", "0x400007"}, false, false},
        // Only a compositor tells when the seat is idle.
        {{"--idle", "300"}, true, true},
        {{"--idle", "300", "--wayland", "--output", "HEADLESS-2"}, true, true},
    };
    for (const TCase& c : cases) {
        const THostOptions options = Host(c.Args);
        const std::string args = testing::PrintToString(std::vector<std::string>(c.Args));
        EXPECT_EQ(UsesWayland(options, true), c.WithWaylandDisplay) << args;
        EXPECT_EQ(UsesWayland(options, false), c.WithoutWaylandDisplay) << args;
    }
    EXPECT_EQ(Host({"--fullscreen", "--output=HEADLESS-2"}).Output, "HEADLESS-2");
    EXPECT_EQ(Host({"--fullscreen"}).Output, "");
    EXPECT_EQ(Host({"--idle", "300"}).IdleSeconds, 300u);
    // The largest count accepted; one second more is refused in the table of bad input below. 0 is
    // refused as well, which leaves it free to mean that --idle was not given.
    EXPECT_EQ(Host({"--idle=4294967"}).IdleSeconds, 4294967u);
    EXPECT_EQ(Host({"--fullscreen"}).IdleSeconds, 0u);
}

// Among the mode switches, and between --x11 and --wayland, the message starts with the option
// that came later and names the earlier one. Parsing stops at the first clash: in --fullscreen
// --root --window-id 1 it is --root that is refused. Once --window-id has replaced --root, a
// following --fullscreen clashes with --window-id. --idle, and --wayland against a hack mode, are
// blamed wherever they stand.
TEST(Options, BadHostInputNamesTheOption) {
    // Numbers are tried just outside their limits: 101 and -1 for 0..100, 0 and 4294968 for
    // --idle, and 4294967296, which is 0xFFFFFFFF + 1 and must not wrap round to 0. A number
    // followed by other characters, such as 12a or 1.5, is refused whole.
    const TBadCase cases[] = {
        {{"--glow", "101"}, "--glow: expected a whole number 0..100, got '101'"},
        {{"--afterglow", "-1"}, "--afterglow: expected a whole number 0..100, got '-1'"},
        {{"--glow"}, "--glow: missing value"},
        {{"--face", "digital"}, "--face: expected analog, seven-segment or text, got 'digital'"},
        {{"--color", "12345"}, "--color: expected RRGGBB in hex, got '12345'"},
        {{"--color", "#12345G"}, "--color: expected RRGGBB in hex, got '#12345G'"},
        {{"--date=yes"}, "--date: takes no value"},
        {{"--root=1"}, "--root: takes no value"},
        {{"--fullscreen", "--root"}, "--root: cannot be combined with --fullscreen"},
        {{"--window-id", "1", "--fullscreen"}, "--fullscreen: cannot be combined with --window-id"},
        {{"--root", "--fullscreen"}, "--fullscreen: cannot be combined with --root"},
        {{"--root", "--window-id", "1", "--fullscreen"}, "--fullscreen: cannot be combined with --window-id"},
        {{"--fullscreen", "--window-id", "1"}, "--window-id: cannot be combined with --fullscreen"},
        {{"--fullscreen", "--root", "--window-id", "1"}, "--root: cannot be combined with --fullscreen"},
        {{"--window-id", "0"}, "--window-id: expected a window id in decimal or 0x-hex, got '0'"},
        {{"--window-id", "0x"}, "--window-id: expected a window id in decimal or 0x-hex, got '0x'"},
        {{"--window-id", "0x1G"}, "--window-id: expected a window id in decimal or 0x-hex, got '0x1G'"},
        {{"--window-id", "4294967296"}, "--window-id: expected a window id in decimal or 0x-hex, got '4294967296'"},
        {{"--window-id", "0x100000000"}, "--window-id: expected a window id in decimal or 0x-hex, got '0x100000000'"},
        {{"--window-id", "12a"}, "--window-id: expected a window id in decimal or 0x-hex, got '12a'"},
        {{"--window-id"}, "--window-id: missing value"},
        {{"--wayland", "--x11"}, "--x11: cannot be combined with --wayland"},
        {{"--x11", "--wayland"}, "--wayland: cannot be combined with --x11"},
        {{"--wayland", "--root"}, "--wayland: --root names an X11 window"},
        {{"--window-id", "7", "--wayland"}, "--wayland: --window-id names an X11 window"},
        {{"--x11=1"}, "--x11: takes no value"},
        {{"--fullscreen", "--output"}, "--output: missing value"},
        {{"--fullscreen", "--output="}, "--output: expected an output name such as HDMI-A-1, got ''"},
        {{"--output", "DP-1"}, "--output: only with --fullscreen"},
        {{"--settings", "--root"}, "--root: cannot be combined with --settings"},
        {{"--window-id", "7", "--settings"}, "--settings: cannot be combined with --window-id"},
        {{"--fullscreen", "--settings"}, "--settings: cannot be combined with --fullscreen"},
        {{"--settings=1"}, "--settings: takes no value"},
        {{"--settings", "--face", "text"}, "--settings: edits the stored settings, so it takes none of the settings options"},
        {{"--no-date", "--settings"}, "--settings: edits the stored settings, so it takes none of the settings options"},
        {{"--idle"}, "--idle: missing value"},
        {{"--idle", "0"}, "--idle: expected a whole number 1..4294967, got '0'"},
        {{"--idle", "-5"}, "--idle: expected a whole number 1..4294967, got '-5'"},
        {{"--idle", "1.5"}, "--idle: expected a whole number 1..4294967, got '1.5'"},
        {{"--idle", "4294968"}, "--idle: expected a whole number 1..4294967, got '4294968'"},
        {{"--idle", "60", "--root"}, "--idle: cannot be combined with --root"},
        {{"--window-id", "7", "--idle", "60"}, "--idle: cannot be combined with --window-id"},
        {{"--idle", "60", "--settings"}, "--idle: cannot be combined with --settings"},
        {{"--idle", "60", "--x11"}, "--idle: cannot be combined with --x11"},
        {{"--idle", "60", "--window"}, "--window: unknown option"},
        {{"--size", "10x10"}, "--size: unknown option"},
        {{"-root"}, "-root: unknown option"},
        {{"root"}, "root: unexpected argument"},
    };
    ExpectRefused(cases, [](const TBadCase& c) { Host(c.Args); });
}

// The digits after the point are a decimal fraction, not a count: .5 is 500 ms, .07 is 70 ms and
// .250 is 250 ms. A T may stand in place of the space. 2000 has a 29 February because it divides
// by 400; 2100, in the table of bad input, has none.
TEST(Options, SnapTimesWithAndWithoutMilliseconds) {
    using namespace std::chrono;
    struct TCase {
        const char* Text;
        TLocalTime Time;
    };
    // Builds the expected time by adding the parts to local_days, so no time zone enters; the last
    // argument is milliseconds, 70 for ".07".
    const auto at = [](int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
        return TLocalTime{local_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms}};
    };
    const TCase cases[] = {
        {"2026-01-01 10:09:30", at(2026, 1, 1, 10, 9, 30, 0)},
        {"2026-01-01 10:09:30.250", at(2026, 1, 1, 10, 9, 30, 250)},
        {"2026-01-01 10:09:30.07", at(2026, 1, 1, 10, 9, 30, 70)},
        {"2024-02-29T23:59:59.5", at(2024, 2, 29, 23, 59, 59, 500)},
        {"2000-02-29 00:00:00", at(2000, 2, 29, 0, 0, 0, 0)},
        {"1900-01-01 00:00:00", at(1900, 1, 1, 0, 0, 0, 0)},
    };
    for (const TCase& c : cases) {
        const TSnapOptions options = Snap({"--time", c.Text, "--out", "x.png"});
        ASSERT_TRUE(options.Time) << c.Text;
        EXPECT_EQ(*options.Time, c.Time) << c.Text;
    }
}

// --version and --help are accepted with no --out, which is otherwise required. Names come back as
// typed: .PNG passes in capitals, and the locale keeps its .UTF-8.
TEST(Options, VersionHelpAndTheNamesAUserGives) {
    EXPECT_TRUE(Snap({"--version"}).Version);
    EXPECT_TRUE(Host({"--version"}).Version);
    EXPECT_FALSE(Host({}).Version);
    EXPECT_TRUE(Snap({"--help"}).Help);
    EXPECT_EQ(Snap({"--out", "Clock.PNG"}).Out, "Clock.PNG");
    EXPECT_EQ(Snap({"--out", "/dev/null"}).Out, "/dev/null") << "not a file: written into, whatever its name";
    EXPECT_EQ(Snap({"--locale", "zh_CN.UTF-8", "--out", "x.png"}).Locale, "zh_CN.UTF-8");
}

TEST(Options, BadSnapInputSaysWhatIsWrong) {
    const std::string format = "--time: expected \"YYYY-MM-DD HH:MM:SS[.mmm]\" (years 1900..9999), got ";
    // A text of the wrong shape gets the format message with the whole text quoted, and a year
    // before 1900 counts as wrong shape too. A text of the right shape with no such day or time is
    // told which part is impossible: 2026-04-31 10:00:00.500 names just the day. Fractions may
    // have one to three digits, so a bare point and .1234 are both refused.
    const TBadCase cases[] = {
        {{"--time", "2026-02-30 10:00:00"}, "--time: there is no day 2026-02-30"},
        {{"--time", "2025-02-29 10:00:00"}, "--time: there is no day 2025-02-29"},
        {{"--time", "2100-02-29 10:00:00"}, "--time: there is no day 2100-02-29"},
        {{"--time", "2026-04-31 10:00:00.500"}, "--time: there is no day 2026-04-31"},
        {{"--time", "2026-13-01 10:00:00"}, "--time: there is no day 2026-13-01"},
        {{"--time", "2026-00-10 10:00:00"}, "--time: there is no day 2026-00-10"},
        {{"--time", "2026-01-01 24:00:00"}, "--time: there is no time of day 24:00:00"},
        {{"--time", "2026-01-01 10:60:00"}, "--time: there is no time of day 10:60:00"},
        {{"--time", "2026-01-01 10:00:61"}, "--time: there is no time of day 10:00:61"},
        {{"--time", "2026-01-01 10:00"}, format + "'2026-01-01 10:00'"},
        {{"--time", "2026-01-01 10:00:00."}, format + "'2026-01-01 10:00:00.'"},
        {{"--time", "2026-01-01 10:00:00.1234"}, format + "'2026-01-01 10:00:00.1234'"},
        {{"--time", "2026-01-01 10:00:00,5"}, format + "'2026-01-01 10:00:00,5'"},
        {{"--time", "1899-12-31 23:59:59"}, format + "'1899-12-31 23:59:59'"},
        {{"--time", "2026-1-01 10:00:00"}, format + "'2026-1-01 10:00:00'"},
        {{"--locale", "de DE"}, "--locale: expected a locale name such as en_US, got 'de DE'"},
        {{"--out", "clock.jpg"}, "--out: expected a file name ending in .png, got 'clock.jpg'"},
        {{"--out", "clock.png.tmp"}, "--out: expected a file name ending in .png, got 'clock.png.tmp'"},
        {{"--out", ".png"}, "--out: expected a file name ending in .png, got '.png'"},
        {{"--out", ""}, "--out: expected a file name ending in .png, got ''"},
        {{"--out", "/"}, "--out: expected a file name ending in .png, got '/'"},
        {{"--face", "text"}, "--out: missing (where should the PNG go?)"},
        {{"--version=1"}, "--version: takes no value"},
    };
    // A case not about --out gets one, so that only its own fault is refused.
    ExpectRefused(cases, [](const TBadCase& c) {
        std::vector<std::string> args(c.Args);
        // The second half of the condition spares the case whose fault is the missing --out
        // itself: --face text expects a message that begins with --out, so nothing is added and
        // the parser finds it absent.
        if (std::find(args.begin(), args.end(), "--out") == args.end() && c.Message.find("--out") != 0)
            args.insert(args.end(), {"--out", "x.png"});
        Snap(std::move(args));
    });
}

}  // namespace
}  // namespace lumenface
