/*
 * Turns the command lines of two programs into option structures and throws EUsage at the first
 * thing it cannot accept. TArgReader walks the arguments and splits off inline values. Both
 * parsing loops offer each argument to ParseSharedOption first, then try their own options, and
 * refuse what is left. The value parsers check form and range before anything is stored. Rules
 * that span several options, such as a missing --out or --idle with --x11, wait until the loop has
 * ended, because the options may come in any order. UsesWayland then works on the finished host
 * options.
 */
#include "Options.h"

#include <sys/stat.h>

namespace lumenface {

// Index stands at the last argument consumed, here or by Value. "--glow=40" is split into the name
// "--glow" and the inline value "40". Only the first equals sign splits, and only after a double
// dash, so "-h=1" stays whole.
bool TArgReader::Next() {
    if (Index + 1 >= Argc) return false;
    Arg = Argv[++Index];
    // Without this, an inline value would carry over to the next argument.
    Inline.reset();
    if (Arg.starts_with("--")) {
        const std::size_t eq = Arg.find('=');
        if (eq != std::string_view::npos) {
            // For "--output=" this is an empty value, which still counts as given.
            Inline = Arg.substr(eq + 1);
            Arg = Arg.substr(0, eq);
        }
    }
    return true;
}

// Called for options without a value, so that "--date=no" is an error and not read as "--date".
void TArgReader::Flag() const {
    if (Inline) throw EUsage(std::string(Arg) + ": takes no value");
}

// Call it once for each option: without an inline value, every call consumes another argument. The
// next argument is taken whatever it looks like, even with a leading dash.
std::string_view TArgReader::Value() {
    if (Inline) return *Inline;
    if (Index + 1 >= Argc) throw EUsage(std::string(Arg) + ": missing value");
    return Argv[++Index];
}

void TArgReader::Unknown() const {
    if (Arg.starts_with("-")) throw EUsage(std::string(Arg) + ": unknown option");
    throw EUsage(std::string(Arg) + ": unexpected argument");
}

// Copies just the options that were given; the other settings keep what they hold. "--no-date" is
// a given value of false, not an absent one.
void TSettingsOverrides::ApplyTo(TClockSettings& settings) const {
    if (FaceKind) settings.FaceKind = StoredFaceKind(*FaceKind);
    if (DisplayDate) settings.DisplayDate = *DisplayDate;
    if (DisplaySeconds) settings.DisplaySeconds = *DisplaySeconds;
    if (Glow) settings.Glow = *Glow;
    if (Afterglow) settings.Afterglow = *Afterglow;
    if (Color) settings.Color = *Color;
}

// Never returns. Callers rely on that and use the checked value right after the call.
void RejectValue(std::string_view option, std::string_view expected, std::string_view got) {
    throw EUsage(std::string(option) + ": expected " + std::string(expected) + ", got '" + std::string(got) + "'");
}

// Accepts digits alone, so signs and spaces are refused, and leaves value untouched on failure.
// The range includes both ends.
bool ParseInt(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value) {
    // Nine digits reach at most 999999999, so the sum cannot overflow and the result also fits in
    // 32 bits, which ParseRange's cast relies on.
    if (text.empty() || text.size() > 9) return false;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

std::int32_t ParseRange(std::string_view option, std::string_view text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    if (!ParseInt(text, low, high, value))
        RejectValue(option, "a whole number " + std::to_string(low) + ".." + std::to_string(high), text);
    return static_cast<std::int32_t>(value);
}

namespace {

// The digit's value, or -1 for any other character. ParseWindowId uses it for decimal too, by
// comparing the result with its base.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

COLORREF ParseColor(std::string_view text) {
    std::string_view hex = text;
    // One leading # is optional; exactly six digits must remain.
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6) RejectValue("--color", "RRGGBB in hex", text);
    std::uint32_t rgb = 0;
    for (char c : hex) {
        const int digit = HexDigit(c);
        if (digit < 0) RejectValue("--color", "RRGGBB in hex", text);
        rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
    }
    // Each narrowing cast keeps the low 8 bits: FF8000 shifted by 16 gives FF, shifted by 8 gives
    // FF80 and so 80, and unshifted gives 00, that is RGB(255, 128, 0).
    return RGB(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
               static_cast<std::uint8_t>(rgb));
}

// True means the option and its value are consumed; false means nothing was, so the caller can try
// its own options on the same argument. When an option is repeated, the last one counts.
bool ParseSettingsOption(TArgReader& args, TSettingsOverrides& overrides) {
    const std::string_view arg = args.Name();
    if (arg == "--face") {
        const std::string_view face = args.Value();
        if (face == "analog") overrides.FaceKind = TFaceKind::Analog;
        else if (face == "seven-segment") overrides.FaceKind = TFaceKind::SevenSegment;
        else if (face == "text") overrides.FaceKind = TFaceKind::Text;
        else RejectValue("--face", "analog, seven-segment or text", face);
    } else if (arg == "--glow") {
        overrides.Glow = ParseRange("--glow", args.Value(), 0, 100);
    } else if (arg == "--afterglow") {
        overrides.Afterglow = ParseRange("--afterglow", args.Value(), 0, 100);
    } else if (arg == "--color" || arg == "--colour") {
        overrides.Color = ParseColor(args.Value());
    } else if (arg == "--date" || arg == "--no-date") {
        args.Flag();
        // Both spellings write the same field, so the later of "--date" and "--no-date" decides.
        overrides.DisplayDate = arg == "--date";
    } else if (arg == "--seconds" || arg == "--no-seconds") {
        args.Flag();
        overrides.DisplaySeconds = arg == "--seconds";
    } else {
        return false;
    }
    return true;
}

namespace {

void ParseSize(std::string_view text, TSnapOptions& options) {
    // "1920x1080" splits at index 4 into "1920" and "1080". A second x stays in the height, where
    // ParseInt refuses it, and an x at either end leaves an empty side, refused too.
    const std::size_t x = text.find_first_of("xX");
    std::int64_t w = 0, h = 0;
    if (x == std::string_view::npos || !ParseInt(text.substr(0, x), 1, SnapMaxSide, w) ||
        !ParseInt(text.substr(x + 1), 1, SnapMaxSide, h))
        RejectValue("--size", "WxH with each side 1..16384", text);
    // Stored only after both sides have passed.
    options.Width = static_cast<std::int32_t>(w);
    options.Height = static_cast<std::int32_t>(h);
}

// "YYYY-MM-DD HH:MM:SS" with an optional ".mmm" (one to three digits of a
// second); a 'T' may stand for the space. A text of that form naming no
// day or time of day (2026-02-30, 24:00:00) is refused as such.
TLocalTime ParseTime(std::string_view text) {
    using namespace std::chrono;
    const auto fail = [&] { RejectValue("--time", "\"YYYY-MM-DD HH:MM:SS[.mmm]\" (years 1900..9999)", text); };
    // The length is tested first, since the fixed positions below it are read without further
    // checks; fail throws, so nothing after it sees a short text.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':')
        fail();
    std::int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // The wide 0..99 ranges check form only. Month 13 or hour 24 gets through here and is refused
    // below with a message of its own.
    if (!ParseInt(text.substr(0, 4), 1900, 9999, y) || !ParseInt(text.substr(5, 2), 0, 99, mo) ||
        !ParseInt(text.substr(8, 2), 0, 99, d) || !ParseInt(text.substr(11, 2), 0, 99, h) ||
        !ParseInt(text.substr(14, 2), 0, 99, mi) || !ParseInt(text.substr(17, 2), 0, 99, s))
        fail();
    if (text.size() > 19) {
        // Index 20 may equal the length, when the text ends in the dot; substr then gives an empty
        // fraction, which is refused.
        const std::string_view fraction = text.substr(20);
        if (text[19] != '.' || fraction.empty() || fraction.size() > 3 || !ParseInt(fraction, 0, 999, ms)) fail();
        // Scales the fraction to milliseconds by its digit count: ".5" becomes 500, ".25" becomes
        // 250 and ".007" stays 7.
        for (std::size_t i = fraction.size(); i < 3; ++i) ms *= 10;
    }
    const year_month_day date{year{static_cast<int>(y)}, month{static_cast<unsigned>(mo)},
                              day{static_cast<unsigned>(d)}};
    // ok() knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
    if (!date.ok()) throw EUsage("--time: there is no day " + std::string(text.substr(0, 10)));
    // Second 60 is refused as well, so a leap second cannot be named.
    if (h > 23 || mi > 59 || s > 59) throw EUsage("--time: there is no time of day " + std::string(text.substr(11, 8)));
    return local_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

// Checks length (1 to 99) and characters only; a well-formed name for which ICU has no formats
// passes.
std::string ParseLocaleName(std::string_view name) {
    bool ok = !name.empty() && name.size() < 100;
    for (char c : name)
        ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c == '@' || c == '=');
    if (!ok) RejectValue("--locale", "a locale name such as en_US", name);
    return std::string(name);
}

// The options both programs take: the six settings, --help (or -h) and
// --version.
bool ParseSharedOption(TArgReader& args, TSettingsOverrides& settings, bool& help, bool& version) {
    if (ParseSettingsOption(args, settings)) return true;
    const std::string_view arg = args.Name();
    if (arg != "--help" && arg != "-h" && arg != "--version") return false;
    // Comes before the flag is set, so "--help=x" is refused.
    args.Flag();
    (arg == "--version" ? version : help) = true;
    return true;
}

// Where the PNG goes: a file whose name says it is one (any case), or
// something that is not a file and stays what it is (a device, a FIFO).
std::string ParseOut(std::string_view name) {
    // The last four characters, or the whole name when it is shorter; without that case the
    // subtraction would wrap around.
    std::string suffix(name.substr(name.size() < 4 ? 0 : name.size() - 4));
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string path(name);
    struct stat info {};
    // stat follows symbolic links. A path that does not exist yet fails it and so needs the
    // suffix, and a directory gets no exemption.
    const bool notAFile = ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
    // A bare ".png" is refused, as it has nothing before the suffix.
    if ((name.size() <= 4 || suffix != ".png") && !notAFile)
        RejectValue("--out", "a file name ending in .png", name);
    return path;
}

}  // namespace

// Reading goes on after --help or --version, so a bad argument later on the line still throws.
TSnapOptions ParseSnapOptions(int argc, char** argv) {
    TSnapOptions options;
    bool haveOut = false;
    TArgReader args(argc, argv);
    while (args.Next()) {
        const std::string_view arg = args.Name();
        if (ParseSharedOption(args, options.Settings, options.Help, options.Version)) continue;
        if (arg == "--size") {
            ParseSize(args.Value(), options);
        } else if (arg == "--time") {
            options.Time = ParseTime(args.Value());
        } else if (arg == "--locale") {
            options.Locale = ParseLocaleName(args.Value());
        } else if (arg == "--frames") {
            options.Frames = ParseRange("--frames", args.Value(), 1, SnapMaxFrames);
        } else if (arg == "--settings") {
            args.Flag();
            options.UseStored = true;
        } else if (arg == "--out") {
            options.Out = ParseOut(args.Value());
            haveOut = true;
        } else {
            args.Unknown();
        }
    }
    // A request for help or the version needs no output file.
    if (!options.Help && !options.Version && !haveOut) throw EUsage("--out: missing (where should the PNG go?)");
    return options;
}

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // Ten characters are enough for 4294967295, and ten digits in either base fit in 64 bits, so
    // the range test below sees the true number. A bare "0x" is empty here.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t id = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        // In decimal this refuses letters: "1a" fails, while "0x1a" gives 1 * 16 + 10 = 26.
        if (digit < 0 || digit >= base) return std::nullopt;
        id = id * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    // 0 is X11's None and names no window.
    if (id == 0 || id > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(id);
}

THostOptions ParseHostOptions(int argc, char** argv) {
    THostOptions options;
    // The option that chose the mode, for the messages about conflicts; empty until one has.
    std::string_view modeOption;
    // --window-id wins over --root, in either order: the screen-saver
    // daemon's settings program starts a hack's preview as the user's
    // command line (with its --root) plus --window-id.
    const auto setMode = [&](THostMode mode, std::string_view option) {
        const bool idOverRoot = (mode == THostMode::WindowId && options.Mode == THostMode::Root) ||
                                (mode == THostMode::Root && options.Mode == THostMode::WindowId);
        // Repeating the same mode option is allowed; two different ones throw, except for the pair
        // above.
        if (!modeOption.empty() && modeOption != option && !idOverRoot)
            throw EUsage(std::string(option) + ": cannot be combined with " + std::string(modeOption));
        // A --root after --window-id is accepted without effect, and modeOption keeps naming
        // --window-id.
        if (mode == THostMode::Root && options.Mode == THostMode::WindowId) return;
        modeOption = option;
        options.Mode = mode;
    };
    TArgReader args(argc, argv);
    while (args.Next()) {
        const std::string_view arg = args.Name();
        if (ParseSharedOption(args, options.Settings, options.Help, options.Version)) continue;
        if (arg == "--fullscreen") {
            args.Flag();
            setMode(THostMode::FullScreen, "--fullscreen");
        } else if (arg == "--root") {
            args.Flag();
            setMode(THostMode::Root, "--root");
        } else if (arg == "--window-id") {
            const std::string_view text = args.Value();
            const std::optional<std::uint32_t> id = ParseWindowId(text);
            if (!id) RejectValue("--window-id", "a window id in decimal or 0x-hex", text);
            setMode(THostMode::WindowId, "--window-id");
            options.WindowId = *id;
        } else if (arg == "--settings") {
            args.Flag();
            setMode(THostMode::Settings, "--settings");
        } else if (arg == "--no-shm") {
            args.Flag();
            options.NoShm = true;
        } else if (arg == "--x11" || arg == "--wayland") {
            args.Flag();
            const THostBackend backend = arg == "--x11" ? THostBackend::X11 : THostBackend::Wayland;
            // Naming the same backend twice is harmless; naming both is an error.
            if (options.Backend != THostBackend::Auto && options.Backend != backend)
                throw EUsage(std::string(arg) + ": cannot be combined with " +
                             (backend == THostBackend::X11 ? "--wayland" : "--x11"));
            options.Backend = backend;
        } else if (arg == "--idle") {
            // The lower bound of 1 leaves 0 to mean that --idle was not given, as the tests below
            // and UsesWayland read it.
            options.IdleSeconds = static_cast<std::uint32_t>(ParseRange("--idle", args.Value(), 1, MaxIdleSeconds));
        } else if (arg == "--output") {
            options.Output = args.Value();
            // An empty name would look like no --output at all to the check after the loop.
            if (options.Output.empty()) RejectValue("--output", "an output name such as HDMI-A-1", "");
        } else {
            args.Unknown();
        }
    }
    // --idle implies full screen. This must come before the --output check, so that "--idle 300
    // --output HDMI-A-1" passes without --fullscreen.
    if (options.IdleSeconds != 0) {
        if (options.Mode != THostMode::Window && options.Mode != THostMode::FullScreen)
            throw EUsage("--idle: cannot be combined with " + std::string(modeOption));
        if (options.Backend == THostBackend::X11) throw EUsage("--idle: cannot be combined with --x11");
        options.Mode = THostMode::FullScreen;
    }
    // Both modes draw in a window that X11 names, so they go with X11 or the automatic choice.
    const bool hack = options.Mode == THostMode::Root || options.Mode == THostMode::WindowId;
    if (hack && options.Backend == THostBackend::Wayland)
        throw EUsage("--wayland: " + std::string(modeOption) + " names an X11 window");
    if (!options.Output.empty() && options.Mode != THostMode::FullScreen)
        throw EUsage("--output: only with --fullscreen");
    if (options.Mode == THostMode::Settings && options.Settings.Any())
        throw EUsage("--settings: edits the stored settings, so it takes none of the settings options");
    return options;
}

// The order of the tests matters: a mode tied to an X11 window comes first, then --idle, which
// needs Wayland even when no display is set, then an explicit backend. The environment decides
// only when none of these does.
bool UsesWayland(const THostOptions& options, bool waylandDisplaySet) {
    if (options.Mode == THostMode::Root || options.Mode == THostMode::WindowId) return false;
    if (options.IdleSeconds != 0) return true;
    if (options.Backend != THostBackend::Auto) return options.Backend == THostBackend::Wayland;
    return waylandDisplaySet;
}

}  // namespace lumenface
