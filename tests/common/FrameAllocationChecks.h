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

// Without glow and afterglow, with the date and seconds on and off. (With
// glow or afterglow the region history's lists still grow now and then as
// the hands reach angles not seen before, so those frames are not held to
// none yet.)
inline const std::vector<TFrameAllocationCase>& FrameAllocationCases() {
    static const std::vector<TFrameAllocationCase> cases{
        {0, 0, true, true}, {0, 0, false, false}, {0, 0, true, false}, {0, 0, false, true}};
    return cases;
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
            clock.Time = {2026, 3, 6, 14, 23, 57, 30, 0};
            const TClockSettings settings{kind, c.DisplayDate, c.DisplaySeconds, c.Glow, c.Afterglow,
                                          RGB(0, 255, 0)};
            auto renderer = CreateClockRenderer(settings, rect, {canvases, locale, clock});
            for (int frame = 0; frame < WarmUp; ++frame) {
                renderer->Paint(target);
                StepClock(clock, frame);
            }
            std::size_t total = 0;
            std::string where;
            for (int frame = WarmUp; frame < WarmUp + Frames; ++frame) {
                OpenAllocationWindow();
                renderer->Paint(target);
                const std::size_t count = CloseAllocationWindow();
                if (count > 0 && total < 40)
                    where += " frame " + std::to_string(frame) + ": " + std::to_string(count) + ";";
                total += count;
                StepClock(clock, frame);
            }
            EXPECT_EQ(total, 0u) << "face " << kind << " glow " << c.Glow << " afterglow " << c.Afterglow
                                 << " date " << c.DisplayDate << " seconds " << c.DisplaySeconds << ":"
                                 << where;
        }
    }
}

}  // namespace lumenface::test
