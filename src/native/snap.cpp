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
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CairoCanvas.h"
#include "Clock.h"
#include "ErrorText.h"
#include "FaceFactory.h"
#include "FileStore.h"
#include "IcuLocale.h"
#include "OSError.h"
#include "Options.h"
#include "Settings.h"
#include "SystemClock.h"
#include "Usage.h"

namespace lumenface {
namespace {

constexpr const char* Usage =
    "usage: lumenface-snap [options] --out FILE.png\n"
    "  --face analog|seven-segment|text   the clock face (default analog)\n"
    "  --size WxH                         frame size, 1..16384 each (default 1920x1080)\n"
    "  --time \"YYYY-MM-DD HH:MM:SS[.mmm]\" the local time shown (default now)\n"
    "  --glow N                           glow strength 0..100 (default 25)\n"
    "  --afterglow N                      afterglow length 0..100 (default 0)\n"
    "  --color RRGGBB                     the clock colour in hex (default 00FF00)\n"
    "  --date, --no-date                  show or hide the date line (default hidden)\n"
    "  --seconds, --no-seconds            show or hide the seconds (default shown)\n"
    "  --locale NAME                      date and time formats of NAME (default from LC_ALL, LC_TIME, LANG)\n"
    "  --frames N                         render N frames 200 ms apart ending at --time, 1..1000 (default 1)\n"
    "  --settings                         start from the user's stored settings; options override them\n"
    "  --out FILE.png                     where the PNG goes\n"
    "  --help                             show this help\n"
    "  --version                          show the version\n";

constexpr std::chrono::milliseconds FrameInterval{200};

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

TClockSettings EffectiveSettings(const TSnapOptions& options) {
    TClockSettings settings = DefaultSettings();
    if (options.UseStored) {
        TFileSettingsStore store;
        LoadSettings(store, settings);
    }
    options.Settings.ApplyTo(settings);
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
    TSnapOptions options;
    try {
        options = ParseSnapOptions(argc, argv);
        if (!options.Locale.empty() && !TIcuLocale::HasFormatsFor(options.Locale))
            throw EUsage("--locale: unknown locale '" + options.Locale + "' (no date and time formats for it)");
    } catch (const EUsage& e) {
        return ReportUsageError("lumenface-snap", e);
    }
    if (options.Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (options.Version) {
        PrintVersion("lumenface-snap");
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
        std::fprintf(stderr, "lumenface-snap: %s\n", lumenface::ErrorText(e).c_str());
    }
    return 1;
}
