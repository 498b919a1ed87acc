// lumenface-snap: renders clock frames headless through the same renderers
// and writes the last one to a PNG as the user would see it.

#include <cairo.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CairoCanvas.h"
#include "Clock.h"
#include "FaceFactory.h"
#include "FileStore.h"
#include "IcuLocale.h"
#include "OSError.h"
#include "Settings.h"
#include "SystemClock.h"

namespace lumenface {
namespace {

constexpr const char* Usage =
    "usage: lumenface-snap [options] --out FILE.png\n"
    "  --face analog|seven-segment|text   the clock face (default analog)\n"
    "  --size WxH                         frame size, 1..16384 each (default 1920x1080)\n"
    "  --time \"YYYY-MM-DD HH:MM:SS.mmm\"   the local time shown (default now)\n"
    "  --glow N                           glow strength 0..100 (default 25)\n"
    "  --afterglow N                      afterglow length 0..100 (default 0)\n"
    "  --color RRGGBB                     the clock colour in hex (default 00FF00)\n"
    "  --date, --no-date                  show or hide the date line (default hidden)\n"
    "  --seconds, --no-seconds            show or hide the seconds (default shown)\n"
    "  --locale NAME                      date and time formats of NAME (default from LC_ALL, LC_TIME, LANG)\n"
    "  --frames N                         render N frames 200 ms apart ending at --time, 1..1000 (default 1)\n"
    "  --settings                         start from the user's stored settings; options override them\n"
    "  --out FILE.png                     where the PNG goes\n"
    "  --help                             show this help\n";

constexpr int MaxSide = 16384;
constexpr int MaxFrames = 1000;
constexpr std::chrono::milliseconds FrameInterval{200};

// Bad command-line input: the message names the option.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TLocalTime = std::chrono::local_time<std::chrono::milliseconds>;

struct TOptions {
    bool Help = false;
    bool UseStored = false;
    std::optional<TFaceKind> FaceKind;
    std::optional<bool> DisplayDate;
    std::optional<bool> DisplaySeconds;
    std::optional<std::int32_t> Glow;
    std::optional<std::int32_t> Afterglow;
    std::optional<COLORREF> Color;
    std::int32_t Width = 1920;
    std::int32_t Height = 1080;
    std::optional<TLocalTime> Time;
    std::int32_t Frames = 1;
    std::string Locale;
    std::string Out;
};

[[noreturn]] void Bad(std::string_view option, std::string_view expected, std::string_view got) {
    throw EUsage(std::string(option) + ": expected " + std::string(expected) + ", got '" + std::string(got) + "'");
}

// Digits only, within [low, high].
bool ParseInt(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value) {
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
        Bad(option, "a whole number " + std::to_string(low) + ".." + std::to_string(high), text);
    return static_cast<std::int32_t>(value);
}

void ParseSize(std::string_view text, TOptions& options) {
    const std::size_t x = text.find_first_of("xX");
    std::int64_t w = 0, h = 0;
    if (x == std::string_view::npos || !ParseInt(text.substr(0, x), 1, MaxSide, w) ||
        !ParseInt(text.substr(x + 1), 1, MaxSide, h))
        Bad("--size", "WxH with each side 1..16384", text);
    options.Width = static_cast<std::int32_t>(w);
    options.Height = static_cast<std::int32_t>(h);
}

COLORREF ParseColor(std::string_view text) {
    std::string_view hex = text;
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6) Bad("--color", "RRGGBB in hex", text);
    std::uint32_t rgb = 0;
    for (char c : hex) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) Bad("--color", "RRGGBB in hex", text);
        rgb = rgb * 16 + static_cast<std::uint32_t>(digit);
    }
    return RGB(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
               static_cast<std::uint8_t>(rgb));
}

// "YYYY-MM-DD HH:MM:SS" with an optional ".mmm" (one to three digits of a
// second); a 'T' may stand for the space.
TLocalTime ParseTime(std::string_view text) {
    using namespace std::chrono;
    const auto fail = [&] { Bad("--time", "\"YYYY-MM-DD HH:MM:SS.mmm\" (years 1900..9999)", text); };
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':')
        fail();
    std::int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (!ParseInt(text.substr(0, 4), 1900, 9999, y) || !ParseInt(text.substr(5, 2), 1, 12, mo) ||
        !ParseInt(text.substr(8, 2), 1, 31, d) || !ParseInt(text.substr(11, 2), 0, 23, h) ||
        !ParseInt(text.substr(14, 2), 0, 59, mi) || !ParseInt(text.substr(17, 2), 0, 59, s))
        fail();
    if (text.size() > 19) {
        const std::string_view fraction = text.substr(20);
        if (text[19] != '.' || fraction.empty() || fraction.size() > 3 || !ParseInt(fraction, 0, 999, ms)) fail();
        for (std::size_t i = fraction.size(); i < 3; ++i) ms *= 10;
    }
    const year_month_day date{year{static_cast<int>(y)}, month{static_cast<unsigned>(mo)},
                              day{static_cast<unsigned>(d)}};
    if (!date.ok()) fail();
    return local_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

TLocalTime FromSystemTime(const TSystemTime& t) {
    using namespace std::chrono;
    const year_month_day date{year{t.Year}, month{t.Month}, day{t.Day}};
    return local_days{date} + hours{t.Hour} + minutes{t.Minute} + seconds{t.Second} +
           milliseconds{t.Milliseconds};
}

TSystemTime ToSystemTime(TLocalTime time) {
    using namespace std::chrono;
    const local_days days = floor<std::chrono::days>(time);
    const year_month_day date{days};
    const hh_mm_ss<milliseconds> clock{time - days};
    TSystemTime t{};
    t.Year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
    t.Month = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
    t.Day = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
    t.DayOfWeek = static_cast<std::uint16_t>(weekday{days}.c_encoding());
    t.Hour = static_cast<std::uint16_t>(clock.hours().count());
    t.Minute = static_cast<std::uint16_t>(clock.minutes().count());
    t.Second = static_cast<std::uint16_t>(clock.seconds().count());
    t.Milliseconds = static_cast<std::uint16_t>(clock.subseconds().count());
    return t;
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    bool haveOut = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            const std::size_t eq = arg.find('=');
            if (eq != std::string_view::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        const auto flag = [&] {
            if (inlineValue) throw EUsage(std::string(arg) + ": takes no value");
        };
        const auto value = [&]() -> std::string_view {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) throw EUsage(std::string(arg) + ": missing value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            flag();
            options.Help = true;
        } else if (arg == "--face") {
            const std::string_view face = value();
            if (face == "analog") options.FaceKind = TFaceKind::Analog;
            else if (face == "seven-segment") options.FaceKind = TFaceKind::SevenSegment;
            else if (face == "text") options.FaceKind = TFaceKind::Text;
            else Bad("--face", "analog, seven-segment or text", face);
        } else if (arg == "--size") {
            ParseSize(value(), options);
        } else if (arg == "--time") {
            options.Time = ParseTime(value());
        } else if (arg == "--glow") {
            options.Glow = ParseRange("--glow", value(), 0, 100);
        } else if (arg == "--afterglow") {
            options.Afterglow = ParseRange("--afterglow", value(), 0, 100);
        } else if (arg == "--color" || arg == "--colour") {
            options.Color = ParseColor(value());
        } else if (arg == "--date" || arg == "--no-date") {
            flag();
            options.DisplayDate = arg == "--date";
        } else if (arg == "--seconds" || arg == "--no-seconds") {
            flag();
            options.DisplaySeconds = arg == "--seconds";
        } else if (arg == "--locale") {
            const std::string_view name = value();
            bool ok = !name.empty() && name.size() < 100;
            for (char c : name)
                ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '_' || c == '-' || c == '.' || c == '@' || c == '=');
            if (!ok) Bad("--locale", "a locale name such as en_US", name);
            options.Locale = name;
        } else if (arg == "--frames") {
            options.Frames = ParseRange("--frames", value(), 1, MaxFrames);
        } else if (arg == "--settings") {
            flag();
            options.UseStored = true;
        } else if (arg == "--out") {
            options.Out = value();
            if (options.Out.empty()) Bad("--out", "a file name", "");
            haveOut = true;
        } else if (arg.starts_with("-")) {
            throw EUsage(std::string(arg) + ": unknown option");
        } else {
            throw EUsage(std::string(arg) + ": unexpected argument");
        }
    }
    if (!options.Help && !haveOut) throw EUsage("--out: missing (where should the PNG go?)");
    return options;
}

TClockSettings EffectiveSettings(const TOptions& options) {
    TClockSettings settings = DefaultSettings();
    if (options.UseStored) {
        TFileSettingsStore store;
        LoadSettings(store, settings);
    }
    if (options.FaceKind) settings.FaceKind = StoredFaceKind(*options.FaceKind);
    if (options.DisplayDate) settings.DisplayDate = *options.DisplayDate;
    if (options.DisplaySeconds) settings.DisplaySeconds = *options.DisplaySeconds;
    if (options.Glow) settings.Glow = *options.Glow;
    if (options.Afterglow) settings.Afterglow = *options.Afterglow;
    if (options.Color) settings.Color = *options.Color;
    return settings;
}

// Writes the pixels as a PNG to fd; an error message, empty on success.
std::string EncodePng(int fd, std::vector<std::uint32_t>& pixels, std::int32_t width,
                      std::int32_t height) {
    struct TSink {
        int Fd;
        int Error = 0;
    } sink{fd};
    const auto write = [](void* closure, const unsigned char* data, unsigned int length) -> cairo_status_t {
        auto* s = static_cast<TSink*>(closure);
        while (length > 0) {
            const ssize_t n = ::write(s->Fd, data, length);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                s->Error = n < 0 ? errno : ENOSPC;
                return CAIRO_STATUS_WRITE_ERROR;
            }
            data += n;
            length -= static_cast<unsigned int>(n);
        }
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, write, &sink);
    cairo_surface_destroy(surface);
    if (status == CAIRO_STATUS_SUCCESS) return {};
    return sink.Error ? std::strerror(sink.Error) : cairo_status_to_string(status);
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path with every symbolic link at its end followed, as writing through
// it would; a link whose target is missing gives that target. Links in
// the directories above are left to the system. Empty after too many links.
std::string FollowLinks(std::string path) {
    for (int links = 0; links < 40; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : DirectoryOf(path) + "/" + target;
    }
    return {};
}

// A PNG to a temporary file beside path, renamed over it once complete: a
// reader sees the old file or the new one. Nothing is left on failure.
std::string WriteReplacing(const std::string& path, std::vector<std::uint32_t>& pixels,
                           std::int32_t width, std::int32_t height) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::string error = EncodePng(fd, pixels, width, height);
    if (error.empty() && ::fsync(fd) != 0) error = std::strerror(errno);
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    if (error.empty() && ::rename(temp.c_str(), path.c_str()) != 0) error = std::strerror(errno);
    if (!error.empty()) ::unlink(temp.c_str());
    return error;
}

// A PNG written straight into what path names (a device, a FIFO).
std::string WriteThrough(const std::string& path, std::vector<std::uint32_t>& pixels,
                         std::int32_t width, std::int32_t height) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    std::string error = EncodePng(fd, pixels, width, height);
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    return error;
}

// Writes the pixels as an RGB PNG to path. A new file, or a regular file
// (through any symbolic links to it), is replaced whole by a rename; any
// other existing target (a device such as /dev/null, a FIFO) is written
// into, so it stays what it is. Returns an error message, empty on success.
std::string WritePng(const std::string& path, std::vector<std::uint32_t>& pixels, std::int32_t width,
                     std::int32_t height) {
    const std::string target = FollowLinks(path);
    if (target.empty()) return "cannot write " + path + ": " + std::strerror(ELOOP);
    struct stat info {};
    const bool other = ::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
    const std::string error = other ? WriteThrough(target, pixels, width, height)
                                    : WriteReplacing(target, pixels, width, height);
    return error.empty() ? error : "cannot write " + path + ": " + error;
}

int Run(int argc, char** argv) {
    TOptions options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const EUsage& e) {
        std::fprintf(stderr, "lumenface-snap: %s\n%s", e.what(), Usage);
        return 2;
    }
    if (options.Help) {
        std::fputs(Usage, stdout);
        return 0;
    }

    const TClockSettings settings = EffectiveSettings(options);
    TSystemClock now;
    const TLocalTime last = options.Time ? *options.Time : FromSystemTime(now.LocalNow());
    TCairoCanvasFactory canvases;
    TIcuLocale locale(options.Locale);
    TFixedClock clock(ToSystemTime(last));
    const TRenderServices services{canvases, locale, clock};
    const auto renderer = CreateClockRenderer(settings, TRect{0, 0, options.Width, options.Height}, services);

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(options.Width) * options.Height, 0);
    TPixelSurface screen{pixels.data(), options.Width, options.Height, options.Width};
    for (std::int32_t frame = 0; frame < options.Frames; ++frame) {
        clock.Time = ToSystemTime(last - (options.Frames - 1 - frame) * FrameInterval);
        renderer->Paint(&screen);
    }

    const std::string error = WritePng(options.Out, pixels, options.Width, options.Height);
    if (!error.empty()) {
        std::fprintf(stderr, "lumenface-snap: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace lumenface

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its parsed configuration for the life of the process;
// LeakSanitizer would report it at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

int main(int argc, char** argv) {
    try {
        return lumenface::Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("lumenface-snap: not enough memory for the frame\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumenface-snap: %s\n", e.what());
    }
    return 1;
}
