// The command lines of the native programs, from one parser: the six clock
// settings are spelled and checked the same way by lumenface-snap and by the
// Linux host, and each program adds its own options around them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Settings.h"
#include "Types.h"

namespace lumenface {

// Bad command-line input: the message names the option.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Walks argv one option at a time; "--name=value" carries its value inline.
class TArgReader {
public:
    TArgReader(int argc, char** argv) : Argc(argc), Argv(argv) {}

    // Moves to the next argument; false after the last.
    bool Next();
    // The current argument without an inline value.
    std::string_view Name() const { return Arg; }
    // The current argument takes no value: raises EUsage for an inline one.
    void Flag() const;
    // The current argument's value: inline, or the next argument.
    std::string_view Value();
    // Raises EUsage for an unknown option or an argument that is not one.
    [[noreturn]] void Unknown() const;

private:
    int Argc;
    char** Argv;
    int Index = 0;
    std::string_view Arg;
    std::optional<std::string_view> Inline;
};

// The settings a command line sets; the rest keep their stored values.
struct TSettingsOverrides {
    std::optional<TFaceKind> FaceKind;
    std::optional<bool> DisplayDate;
    std::optional<bool> DisplaySeconds;
    std::optional<std::int32_t> Glow;
    std::optional<std::int32_t> Afterglow;
    std::optional<COLORREF> Color;

    void ApplyTo(TClockSettings& settings) const;
    // Whether the command line set any of them.
    bool Any() const { return FaceKind || DisplayDate || DisplaySeconds || Glow || Afterglow || Color; }
};

// Handles the current argument when it is one of the settings options
// (--face, --glow, --afterglow, --color/--colour, --date/--no-date,
// --seconds/--no-seconds); false when it is none of them.
bool ParseSettingsOption(TArgReader& args, TSettingsOverrides& overrides);

[[noreturn]] void RejectValue(std::string_view option, std::string_view expected, std::string_view got);
// Digits only, at most nine, within [low, high].
bool ParseInt(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value);
// ParseInt, or EUsage naming the option.
std::int32_t ParseRange(std::string_view option, std::string_view text, std::int64_t low, std::int64_t high);
// "RRGGBB" or "#RRGGBB" in hex, as a COLORREF.
COLORREF ParseColor(std::string_view text);

// lumenface-snap's command line.
using TLocalTime = std::chrono::local_time<std::chrono::milliseconds>;

constexpr int SnapMaxSide = 16384;
constexpr int SnapMaxFrames = 1000;

struct TSnapOptions {
    bool Help = false;
    bool Version = false;
    bool UseStored = false;
    TSettingsOverrides Settings;
    std::int32_t Width = 1920;
    std::int32_t Height = 1080;
    std::optional<TLocalTime> Time;
    std::int32_t Frames = 1;
    std::string Locale;
    std::string Out;
};

// Raises EUsage for a bad option or value, and when --out is missing (or
// names a file not ending in .png) without --help or --version. Whether
// ICU has formats for --locale's locale is the program's to check.
TSnapOptions ParseSnapOptions(int argc, char** argv);

// The Linux host's command line.
enum class THostMode : std::uint8_t {
    Window,      // a top-level window of its own
    FullScreen,  // the saver over every monitor
    Root,        // a hack on the root window, or $XSCREENSAVER_WINDOW
    WindowId,    // a hack in the window named on the command line
    Settings,    // the settings window, which edits the stored settings
};

// Which display system the window and the full-screen saver use.
enum class THostBackend : std::uint8_t {
    Auto,     // Wayland when $WAYLAND_DISPLAY is set, else X11
    X11,      // --x11
    Wayland,  // --wayland
};

constexpr std::int64_t MaxIdleSeconds = 4294967;  // the compositor takes milliseconds in 32 bits

struct THostOptions {
    bool Help = false;
    bool Version = false;
    THostMode Mode = THostMode::Window;
    THostBackend Backend = THostBackend::Auto;
    std::uint32_t WindowId = 0;  // for THostMode::WindowId
    bool NoShm = false;          // frames through XPutImage even where MIT-SHM is offered
    std::string Output;          // Wayland: the output that shows the clock; empty for the first
    std::uint32_t IdleSeconds = 0;  // --idle: the saver after each time this long idle; 0 without
    TSettingsOverrides Settings;
};

// Whether the run goes through the Wayland host: the hack modes name X11
// windows and always use X11, --idle needs the compositor's idle
// notification; otherwise --wayland or --x11, else whether a Wayland display
// is named.
bool UsesWayland(const THostOptions& options, bool waylandDisplaySet);

// A window id in decimal or 0x-hex, 1..0xFFFFFFFF; nullopt otherwise.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// Raises EUsage for a bad option or value, and for two modes at once.
// --idle is the full-screen saver; it takes no other mode but --fullscreen,
// and not --x11.
THostOptions ParseHostOptions(int argc, char** argv);

}  // namespace lumenface
