// Frames of every face allocate nothing once the renderer has drawn its
// first few: shared by the tests of each canvas. The executable links
// CountingNew.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "Clock.h"
#include "FaceFactory.h"
#include "OleDate.h"

namespace lumenface::test {

// Moves the clock on by a little over a second, so the seconds change on
// every frame, the minutes every minute and the hour at midnight; every
// DayEvery frames, and whenever the time passes midnight, the date moves
// on by a day (weekdays and months of other lengths).
inline void StepClock(TFixedClock& clock, int frame) {
    constexpr int DayEvery = 70;
    const std::uint16_t hourBefore = clock.Time.Hour;
    clock.Advance(1013);
    const bool pastMidnight = clock.Time.Hour < hourBefore;
    if (pastMidnight || frame % DayEvery == DayEvery - 1) {
        const TSystemTime time = clock.Time;
        const TSystemTime next = DateToSystemTime(SystemTimeToDate(time) + 1);
        clock.Time.Year = next.Year;
        clock.Time.Month = next.Month;
        clock.Time.Day = next.Day;
        clock.Time.DayOfWeek = next.DayOfWeek;
    }
}

struct TFrameAllocationCase {
    std::int32_t Glow;
    std::int32_t Afterglow;
    bool DisplayDate;
    bool DisplaySeconds;
};

// Without glow and afterglow, with the date and seconds on and off.
inline const std::vector<TFrameAllocationCase>& FrameAllocationCases() {
    static const std::vector<TFrameAllocationCase> cases{
        {0, 0, true, true}, {0, 0, false, false}, {0, 0, true, false}, {0, 0, false, true}};
    return cases;
}

// With glow or afterglow or both: the default (glow 25, no afterglow), both
// at 100, each alone, and both between (frames faded in tiles).
inline const std::vector<TFrameAllocationCase>& GlowAllocationCases() {
    static const std::vector<TFrameAllocationCase> cases{
        {25, 0, true, true}, {100, 100, true, true}, {100, 0, true, true}, {0, 100, true, true},
        {25, 0, false, false}, {100, 100, false, true}, {40, 50, true, true}};
    return cases;
}

inline TClockSettings SettingsOf(std::int32_t kind, const TFrameAllocationCase& c) {
    return {kind, c.DisplayDate, c.DisplaySeconds, c.Glow, c.Afterglow, RGB(0, 255, 0)};
}

inline const TSystemTime StartTime{2026, 3, 6, 14, 23, 57, 30, 0};

// Paints frames from to end (numbers as StepClock counts them) as the
// clock moves on; with count, returns their allocations and lists the first
// frames that allocated in where.
inline std::size_t PaintFrames(TClockBitmapRenderer& renderer, TFixedClock& clock, TCopyTarget target,
                               int from, int end, bool count, std::string& where) {
    std::size_t total = 0;
    for (int frame = from; frame < end; ++frame) {
        if (count) OpenAllocationWindow();
        renderer.Paint(target);
        const std::size_t n = count ? CloseAllocationWindow() : 0;
        if (n > 0 && total < 40) where += " frame " + std::to_string(frame) + ": " + std::to_string(n) + ";";
        total += n;
        StepClock(clock, frame);
    }
    return total;
}

// The whole sequence from StartTime.
inline std::size_t PaintSequence(TClockBitmapRenderer& renderer, TFixedClock& clock, TCopyTarget target,
                                 int frames, bool count, std::string& where) {
    clock.Time = StartTime;
    return PaintFrames(renderer, clock, target, 0, frames, count, where);
}

inline std::string CaseName(std::int32_t kind, const TFrameAllocationCase& c) {
    return "face " + std::to_string(kind) + " glow " + std::to_string(c.Glow) + " afterglow " +
           std::to_string(c.Afterglow) + " date " + std::to_string(c.DisplayDate) + " seconds " +
           std::to_string(c.DisplaySeconds) + ":";
}

// For each face and case: draws WarmUp frames, then counts the allocations
// of each of Frames frames as the clock moves on. Lists the first frames
// that allocated.
inline void ExpectFramesAllocateNothing(TCanvasFactory& canvases, TLocale& locale, TFixedClock& clock,
                                        TCopyTarget target, const TRect& rect) {
    // The first lap of the history: each of its slots takes its storage
    // when first written.
    constexpr int WarmUp = HistorySize + 5;
    constexpr int Frames = 300;
    for (std::int32_t kind : {0, 1, 2}) {
        for (const TFrameAllocationCase& c : FrameAllocationCases()) {
            clock.Time = StartTime;
            auto renderer = CreateClockRenderer(SettingsOf(kind, c), rect, {canvases, locale, clock});
            std::string where;
            PaintFrames(*renderer, clock, target, 0, WarmUp, false, where);
            const std::size_t total =
                PaintFrames(*renderer, clock, target, WarmUp, WarmUp + Frames, true, where);
            EXPECT_EQ(total, 0u) << CaseName(kind, c) << where;
        }
    }
}

// With glow or afterglow the kept lists grow when a frame holds more than
// any before (the hands at angles not seen yet), so a moving clock is held
// to none by repetition: the same sequence of frames painted twice, then a
// third time counted. The third pass sees the very states of the second
// (the history ring then holds the same shapes from its first frame on),
// so nothing of it may be new.
inline void ExpectRepeatedFramesAllocateNothing(TCanvasFactory& canvases, TLocale& locale,
                                                TFixedClock& clock, TCopyTarget target,
                                                const TRect& rect) {
    constexpr int Frames = 300;
    for (std::int32_t kind : {0, 1, 2}) {
        for (const TFrameAllocationCase& c : GlowAllocationCases()) {
            clock.Time = StartTime;
            auto renderer = CreateClockRenderer(SettingsOf(kind, c), rect, {canvases, locale, clock});
            std::string where;
            PaintSequence(*renderer, clock, target, Frames, false, where);
            PaintSequence(*renderer, clock, target, Frames, false, where);
            const std::size_t total = PaintSequence(*renderer, clock, target, Frames, true, where);
            EXPECT_EQ(total, 0u) << CaseName(kind, c) << where;
        }
    }
}

// The default settings (glow 25, no afterglow) with the clock standing
// still, as between two ticks of a second: once the history is full every
// frame is the last one again and allocates nothing.
inline void ExpectSteadyFramesAllocateNothing(TCanvasFactory& canvases, TLocale& locale,
                                              TFixedClock& clock, TCopyTarget target,
                                              const TRect& rect) {
    constexpr int WarmUp = HistorySize + 5;
    constexpr int Frames = 200;
    const TFrameAllocationCase c{25, 0, true, true};
    for (std::int32_t kind : {0, 1, 2}) {
        clock.Time = StartTime;
        auto renderer = CreateClockRenderer(SettingsOf(kind, c), rect, {canvases, locale, clock});
        for (int frame = 0; frame < WarmUp; ++frame) renderer->Paint(target);
        OpenAllocationWindow();
        for (int frame = 0; frame < Frames; ++frame) renderer->Paint(target);
        EXPECT_EQ(CloseAllocationWindow(), 0u) << "face " << kind;
    }
}

}  // namespace lumenface::test
