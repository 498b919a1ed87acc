// Frames drawn through the cairo canvas allocate nothing once warmed up.
#include <gtest/gtest.h>

#include <vector>

#include "CairoCanvas.h"
#include "FrameAllocationChecks.h"
#include "IcuLocale.h"

namespace lumenface {
namespace {

// A 480 x 300 frame of pixels drawn through cairo.
class CairoFrames : public ::testing::Test {
protected:
    TCairoCanvasFactory Canvases;
    TIcuLocale Locale{"en_GB"};
    TFixedClock Clock{test::StartTime};
    std::vector<std::uint32_t> Screen = std::vector<std::uint32_t>(480 * 300);
    TPixelSurface Target{Screen.data(), 480, 300, 480};
    const TRect Rect{0, 0, 480, 300};
};

TEST_F(CairoFrames, AllocateNothingOnceWarmedUp) {
    test::ExpectFramesAllocateNothing(Canvases, Locale, Clock, &Target, Rect);
}

TEST_F(CairoFrames, WithGlowOrAfterglowAllocateNothingWhenRepeated) {
    test::ExpectRepeatedFramesAllocateNothing(Canvases, Locale, Clock, &Target, Rect);
}

TEST_F(CairoFrames, WithDefaultSettingsAllocateNothingWhileTheClockStandsStill) {
    test::ExpectSteadyFramesAllocateNothing(Canvases, Locale, Clock, &Target, Rect);
}

// The counter sees what it should: a window around an allocation counts it,
// one around nothing counts none.
TEST(CairoCounter, TheCounterCountsAllocationsInsideItsWindowOnly) {
    std::vector<int>* outside = new std::vector<int>(3);
    test::OpenAllocationWindow();
    EXPECT_EQ(test::CloseAllocationWindow(), 0u);
    test::OpenAllocationWindow();
    std::vector<int>* volatile inside = new std::vector<int>(5);
    EXPECT_EQ(test::CloseAllocationWindow(), 2u);  // the vector and its storage
    delete inside;
    delete outside;
}

}  // namespace
}  // namespace lumenface
