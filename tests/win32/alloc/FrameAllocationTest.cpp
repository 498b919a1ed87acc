// Frames drawn through the GDI canvas allocate nothing once warmed up.
#include <windows.h>

#include <gtest/gtest.h>

#include "FrameAllocationChecks.h"
#include "GdiCanvas.h"
#include "Win32Locale.h"

namespace lumenface {
namespace {

// A 480 x 300 frame drawn through GDI.
class GdiFrames : public ::testing::Test {
protected:
    TGdiCanvasFactory Canvases;
    TWin32Locale Locale{L"en-GB"};
    TFixedClock Clock{test::StartTime};
    TGdiCanvas Target{480, 300};
    const TRect Rect{0, 0, 480, 300};
};

TEST_F(GdiFrames, AllocateNothingOnceWarmedUp) {
    test::ExpectFramesAllocateNothing(Canvases, Locale, Clock, Target.DC(), Rect);
}

TEST_F(GdiFrames, WithGlowOrAfterglowAllocateNothingWhenRepeated) {
    test::ExpectRepeatedFramesAllocateNothing(Canvases, Locale, Clock, Target.DC(), Rect);
}

TEST_F(GdiFrames, WithDefaultSettingsAllocateNothingWhileTheClockStandsStill) {
    test::ExpectSteadyFramesAllocateNothing(Canvases, Locale, Clock, Target.DC(), Rect);
}

// The counter sees what it should: a window around an allocation counts it,
// one around nothing counts none.
TEST(GdiCounter, TheCounterCountsAllocationsInsideItsWindowOnly) {
    test::OpenAllocationWindow();
    EXPECT_EQ(test::CloseAllocationWindow(), 0u);
    test::OpenAllocationWindow();
    int* volatile inside = new int(5);
    EXPECT_EQ(test::CloseAllocationWindow(), 1u);
    delete inside;
}

}  // namespace
}  // namespace lumenface
