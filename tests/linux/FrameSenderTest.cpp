// The frame sender on a private Xvfb: over many frames of a clock that jumps
// about (seconds, minutes, hours, midnight, the month's end, the colon's
// blink), the window shows exactly the image's pixels after every frame,
// whether the frame put only what it changed or all of it, through MIT-SHM
// and through XPutImage.
// GoogleTest and the core's headers (through FrameSender.h) before X's,
// whose macros (None) would break them.
#include <gtest/gtest.h>

#include "FrameSender.h"
#include "IcuLocale.h"
#include "OleDate.h"

#include <bit>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

#include "XTestDisplay.h"

namespace lumenface::linuxhost {
namespace {

// Where the clock lies in the window: away from its edges, so a put at the
// wrong place or beyond the image shows; its sides no multiple of the tile
// size, so the last tiles of a row and of a column are cut short.
struct TGeometry {
    const char* What;
    int WindowWidth, WindowHeight;
    TRect Clock;
};
const TGeometry Geometries[] = {
    {"650 x 370", 700, 410, {23, 17, 23 + 650, 17 + 370}},
    {"a preview's 152 x 112", 170, 130, {7, 11, 7 + 152, 11 + 112}},
};

// One step of the clock between two frames: the time of day moves on by
// Advance milliseconds (past midnight the date moves on a day), or, with
// Hour >= 0, jumps to that time on the same date; then the date moves on by
// Days.
struct TStep {
    std::uint32_t Advance = 0;
    int Hour = -1, Minute = 0, Second = 0, Ms = 0;
    int Days = 0;
};

// From Friday 30 January 2026, 09:59:58.200, round and round: each lap
// starts where the last left off.
const TSystemTime StartTime{2026, 1, 5, 30, 9, 59, 58, 200};
const TStep Steps[] = {
    {.Advance = 1000},                                    // a second
    {.Advance = 900},                                     // 10:00:00, a digit more
    {.Advance = 300},                                     // the colon goes out without seconds
    {.Advance = 200},                                     // and comes back
    {.Advance = 0},                                       // the clock stands still
    {.Advance = 1013},                                    // a second and a little
    {.Advance = 59000},                                   // a minute
    {.Hour = 12, .Minute = 34, .Second = 56, .Ms = 0},    // jumps about the day
    {.Advance = 3600000 + 7 * 60000 + 4400},              // an hour and more
    {.Hour = 23, .Minute = 59, .Second = 59, .Ms = 300},  // just before midnight
    {.Advance = 800},                                     // past midnight: the next day
    {.Hour = 23, .Minute = 59, .Second = 59, .Ms = 800},  // and again
    {.Advance = 400},                                     // and the next (a month's end)
    {.Advance = 250, .Days = 27},                         // weeks on
    {.Hour = 1, .Minute = 9, .Second = 9, .Ms = 499},     // short text
    {.Advance = 1},                                       // the colon's blink
    {.Hour = 20, .Minute = 48, .Second = 28, .Ms = 750},  // long text
};
constexpr int StepCount = static_cast<int>(sizeof Steps / sizeof Steps[0]);

void MoveDate(TFixedClock& clock, int days) {
    const TSystemTime next = DateToSystemTime(SystemTimeToDate(clock.Time) + days);
    clock.Time.Year = next.Year;
    clock.Time.Month = next.Month;
    clock.Time.Day = next.Day;
    clock.Time.DayOfWeek = next.DayOfWeek;
}

void Step(TFixedClock& clock, const TStep& step) {
    if (step.Hour >= 0) {
        clock.Time.Hour = static_cast<std::uint16_t>(step.Hour);
        clock.Time.Minute = static_cast<std::uint16_t>(step.Minute);
        clock.Time.Second = static_cast<std::uint16_t>(step.Second);
        clock.Time.Milliseconds = static_cast<std::uint16_t>(step.Ms);
    } else {
        const std::uint16_t hourBefore = clock.Time.Hour;
        clock.Advance(step.Advance);
        if (clock.Time.Hour < hourBefore) MoveDate(clock, 1);
    }
    if (step.Days) MoveDate(clock, step.Days);
}

std::string TimeText(const TSystemTime& t) {
    std::ostringstream text;
    text << t.Year << "-" << std::setfill('0') << std::setw(2) << t.Month << "-" << std::setw(2) << t.Day << " "
         << std::setw(2) << t.Hour << ":" << std::setw(2) << t.Minute << ":" << std::setw(2) << t.Second << "."
         << std::setw(3) << t.Milliseconds;
    return text.str();
}

std::string Hex(std::uint32_t p) {
    std::ostringstream text;
    text << std::hex << std::setfill('0') << std::setw(6) << p;
    return text.str();
}

// Whether the visual's pixel shows the frame's 0x00RRGGBB: each channel's
// bits, as many of them as the frame has (8) or the mask holds, the
// channel's top bits.
bool ShowsColour(std::uint32_t shown, std::uint32_t rgb, const Visual* visual) {
    const unsigned long masks[] = {visual->red_mask, visual->green_mask, visual->blue_mask};
    for (int i = 0; i < 3; ++i) {
        const unsigned long mask = masks[i];
        const int shift = std::countr_zero(mask), bits = std::popcount(mask);
        const std::uint32_t value = static_cast<std::uint32_t>((shown & mask) >> shift);
        const std::uint32_t channel = rgb >> (16 - 8 * i) & 0xFF;
        const bool same = bits <= 8 ? value == channel >> (8 - bits) : value >> (bits - 8) == channel;
        if (!same) return false;
    }
    return true;
}

// What differs between the window's picture and what it should show: the
// image's pixels over the clock rectangle, black around it, in the visual's
// pixels; empty when nothing does.
std::string Mismatch(const TPicture& picture, const TGeometry& geometry, const TPixelSurface& image,
                     const Visual* visual) {
    const TRect& clock = geometry.Clock;
    if (picture.Width != geometry.WindowWidth || picture.Height != geometry.WindowHeight)
        return "the window is " + std::to_string(picture.Width) + " x " + std::to_string(picture.Height);
    std::ostringstream first;
    long count = 0;
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            const bool inClock = x >= clock.Left && x < clock.Right && y >= clock.Top && y < clock.Bottom;
            const int ix = x - clock.Left, iy = y - clock.Top;
            const std::uint32_t want =
                inClock ? image.Bits[static_cast<std::size_t>(iy) * image.Stride + ix] & 0xFFFFFF : 0;
            const std::uint32_t shown = picture.At(x, y);
            if (ShowsColour(shown, want, visual)) continue;
            if (count++ == 0) {
                if (inClock)
                    first << "image pixel (" << ix << ", " << iy << ")";
                else
                    first << "window pixel (" << x << ", " << y << "), outside the clock,";
                first << " shows " << Hex(shown) << ", the image has " << Hex(want);
            }
        }
    if (count == 0) return {};
    return first.str() + " (" + std::to_string(count) + " pixels differ)";
}

struct TSettingsCase {
    const char* What;
    std::int32_t Glow;
    std::int32_t Afterglow;
    bool DisplayDate;
    bool DisplaySeconds;
    // Whether frames put only what they changed: with afterglow too, whose
    // frames name the tiles they changed.
    bool InPart;
};

// The default settings, then each way they change what a frame changes.
const TSettingsCase SettingsCases[] = {
    {"the default settings", 25, 0, false, true, true},
    {"glow and afterglow 100", 100, 100, false, true, true},
    {"glow 0", 0, 0, false, true, true},
    {"the date", 25, 0, true, true, true},
    {"no seconds (the colon blinks)", 25, 0, true, false, true},
};

constexpr int Frames = 5 * StepCount;
// Between laps the window is put whole, as on an Expose, and the next frame
// is painted at once, as when a tick follows the exposure: through MIT-SHM
// the server must have read the image before the frame draws in it.
constexpr int ShowEvery = StepCount;

// Sends the frames of a moving clock with these settings to the window,
// which is black, and holds the window to the image after every frame.
void ExpectTheWindowEqualsTheImage(Display* display, Window window, const TGeometry& geometry,
                                   const TClockSettings& settings, const TSettingsCase& c, bool shm) {
    const GC gc = DefaultGC(display, DefaultScreen(display));
    TCairoCanvasFactory canvases;
    TIcuLocale locale;
    TFixedClock clock{StartTime};
    const std::string what =
        std::string(geometry.What) + ", face " + std::to_string(settings.FaceKind) + ", " + c.What;
    TFrameSender sender(display, DefaultVisual(display, DefaultScreen(display)),
                        DefaultDepth(display, DefaultScreen(display)), geometry.Clock, shm, settings, canvases,
                        locale, clock);
    ASSERT_EQ(sender.UsesShm(), shm) << "the server offers no MIT-SHM";
    int inPart = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        if (frame > 0 && frame % ShowEvery == 0) sender.Show(window, gc);
        sender.Send(window, gc);
        inPart += sender.SentInPart();
        EXPECT_TRUE(c.InPart || !sender.SentInPart()) << what << ": frame " << frame << " put in part";
        const std::optional<TPicture> picture = Capture(display, window);
        ASSERT_TRUE(picture) << "the window cannot be read";
        const std::string mismatch =
            Mismatch(*picture, geometry, sender.Pixels(), DefaultVisual(display, DefaultScreen(display)));
        ASSERT_EQ(mismatch, "") << what << ": frame " << frame << " at " << TimeText(clock.Time) << ", put "
                                << (sender.SentInPart() ? "in part" : "whole") << ": " << mismatch;
        Step(clock, Steps[frame % StepCount]);
    }
    // Otherwise this checked only whole puts.
    if (c.InPart) {
        EXPECT_GT(inPart, Frames / 2) << what << ": few frames put in part";
    }
}

// Through MIT-SHM or not, on a screen of each depth the host draws on: at
// 24 every settings case; at the others, whose pixels are converted, the
// defaults and glow and afterglow 100.
struct TSenderCase {
    bool Shm;
    int Depth;
};

class FrameSender : public ::testing::TestWithParam<TSenderCase> {};

TEST_P(FrameSender, TheWindowEqualsTheImageAfterEveryFrame) {
    const TSenderCase sc = GetParam();
    TXServer x(1024, 768, sc.Depth);
    ASSERT_TRUE(x.Ready());
    ASSERT_EQ(DefaultDepth(x.Dpy, DefaultScreen(x.Dpy)), sc.Depth);
    const int settingsCases = sc.Depth == 24 ? static_cast<int>(std::size(SettingsCases)) : 2;
    for (const TGeometry& geometry : Geometries) {
        const Window window = MakeWindow(x.Dpy, geometry.WindowWidth, geometry.WindowHeight);
        for (int i = 0; i < settingsCases; ++i)
            for (const TFaceKind face : {TFaceKind::Analog, TFaceKind::SevenSegment, TFaceKind::Text}) {
                const TSettingsCase& c = SettingsCases[i];
                TClockSettings settings = DefaultSettings();
                settings.FaceKind = StoredFaceKind(face);
                settings.Glow = c.Glow;
                settings.Afterglow = c.Afterglow;
                settings.DisplayDate = c.DisplayDate;
                settings.DisplaySeconds = c.DisplaySeconds;
                XClearWindow(x.Dpy, window);  // black, as the host's Show leaves it around the clock
                ExpectTheWindowEqualsTheImage(x.Dpy, window, geometry, settings, c, sc.Shm);
                if (HasFatalFailure()) return;
            }
        XDestroyWindow(x.Dpy, window);
    }
}

INSTANTIATE_TEST_SUITE_P(ShmAndPutImage, FrameSender,
                         ::testing::Values(TSenderCase{true, 24}, TSenderCase{false, 24}, TSenderCase{true, 16},
                                           TSenderCase{false, 16}, TSenderCase{true, 15}, TSenderCase{false, 30},
                                           TSenderCase{true, 30}),
                         [](const auto& info) {
                             return std::string(info.param.Shm ? "XShmPutImage" : "XPutImage") + "Depth" +
                                    std::to_string(info.param.Depth);
                         });

}  // namespace
}  // namespace lumenface::linuxhost
