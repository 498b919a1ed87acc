// Frames drawn in part against frames drawn whole, on the core's fake canvas
// that tells where its calls draw. The input picks the face, the settings,
// the size, the clock's start, and then frame by frame how the clock moves
// (a frame period, a second, a minute, hours, to just before midnight) and
// now and then a setting both renderers change before the frame (glow,
// afterglow, the date, the seconds). Every frame of the renderer drawing in
// part must equal its twin's, and its changed area must hold every pixel
// that changed (tests/common/TwinFrames.h). Frames are small and few: a
// full history (20 frames) and some past it.
#include <cstdint>
#include <string>

#include "Checks.h"
#include "FaceFactory.h"
#include "FakeCanvas.h"
#include "FuzzInput.h"
#include "Locale.h"
#include "TwinFrames.h"

namespace lumenface::fuzz {
namespace {

constexpr std::int32_t MaxWidth = 160;
constexpr std::int32_t MaxHeight = 120;
constexpr int MaxFrames = 48;

// Dates of a length that changes with the day; times as their digits.
struct TFuzzLocale : TLocale {
    std::string LongDate(const TSystemTime& t) override {
        return std::string(t.Day % 2 ? "Day " : "The long day ") + std::to_string(t.Day);
    }
    std::string ShortTime(const TSystemTime& t) override {
        return std::to_string(t.Hour) + ":" + (t.Minute < 10 ? "0" : "") + std::to_string(t.Minute);
    }
    std::string LongTime(const TSystemTime& t) override {
        return ShortTime(t) + ":" + (t.Second < 10 ? "0" : "") + std::to_string(t.Second);
    }
};

// 0, 25 or 100 mostly, now and then any strength the dialog gives.
std::int32_t Strength(TFuzzInput& in) {
    const std::uint8_t b = in.Byte();
    if (b < 100) return 0;
    if (b < 160) return 25;
    if (b < 200) return 100;
    return b % 101;
}

// The clock's move after a frame, mostly a frame period.
void Step(TFuzzInput& in, TFixedClock& clock) {
    const std::uint8_t b = in.Byte();
    const std::uint16_t hour = clock.Time.Hour;
    if (b < 160) clock.Advance(200);
    else if (b < 200) clock.Advance(1000);
    else if (b < 220) clock.Advance(59 * 1000);
    else if (b < 235) clock.Advance(in.Below(24 * 3600 * 1000));
    else clock.Time.Hour = 23, clock.Time.Minute = 59, clock.Time.Second = 59, clock.Time.Milliseconds = 500;
    if (clock.Time.Hour < hour) {  // past midnight: the next day
        clock.Time.Day = static_cast<std::uint16_t>(clock.Time.Day % 28 + 1);
        clock.Time.DayOfWeek = static_cast<std::uint16_t>((clock.Time.DayOfWeek + 1) % 7);
    }
}

// Now and then, a setting both renderers change before the next frame.
void Change(TFuzzInput& in, TClockBitmapRenderer& parts, TClockBitmapRenderer& whole) {
    const std::uint8_t b = in.Byte();
    if (b < 240) return;
    for (TClockBitmapRenderer* r : {&parts, &whole}) {
        if (b < 244) r->Glow = (b & 1) ? 0 : 25 + (b & 2) * 37;  // 25 or 99
        else if (b < 248) r->Afterglow = (b & 1) ? 0 : 50 + (b & 2) * 25;  // 50 or 100
        else if (b < 252) r->DisplayDate = !r->DisplayDate;
        else r->DisplaySeconds = !r->DisplaySeconds;
    }
}

}  // namespace

std::string CheckFrames(TBytes input) {
    TFuzzInput in(input);
    const std::int32_t kind = static_cast<std::int32_t>(in.Below(3));
    const std::int32_t glow = Strength(in), afterglow = Strength(in);
    const std::uint8_t flags = in.Byte();
    const std::int32_t width = in.Between(1, MaxWidth), height = in.Between(1, MaxHeight);
    TFixedClock clock{TSystemTime{2026, 3, 4, static_cast<std::uint16_t>(1 + in.Below(28)),
                                  static_cast<std::uint16_t>(in.Below(24)), static_cast<std::uint16_t>(in.Below(60)),
                                  static_cast<std::uint16_t>(in.Below(60)), static_cast<std::uint16_t>(in.Below(1000))}};
    const COLORREF color = in.U32() & 0xFFFFFF;
    const int frames = 1 + static_cast<int>(in.Below(MaxFrames));

    test::TFakeCanvasFactory canvases;
    canvases.Predicts = true;
    TFuzzLocale locale;
    const TClockSettings settings{kind, (flags & 1) != 0, (flags & 2) != 0, glow, afterglow, color};
    const TRect rect{0, 0, width, height};
    auto parts = CreateClockRenderer(settings, rect, {canvases, locale, clock});
    auto whole = CreateClockRenderer(settings, rect, {canvases, locale, clock});
    whole->DrawsChangesOnly = false;
    std::vector<std::uint32_t> before;
    for (int frame = 0; frame < frames; ++frame) {
        const std::string fault = test::PaintTwins(*parts, *whole, nullptr, before);
        if (!fault.empty()) return "frame " + std::to_string(frame) + ": " + fault;
        Step(in, clock);
        Change(in, *parts, *whole);
    }
    return "";
}

}  // namespace lumenface::fuzz
