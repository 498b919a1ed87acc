// Frames drawn through the cairo canvas allocate nothing once warmed up.
#include <gtest/gtest.h>

#include <vector>

#include "CairoCanvas.h"
#include "FrameAllocationChecks.h"
#include "IcuLocale.h"

namespace lumenface {
namespace {

TEST(CairoFrames, AllocateNothingOnceWarmedUp) {
    TCairoCanvasFactory canvases;
    TIcuLocale locale{"en_GB"};
    TFixedClock clock{TSystemTime{2026, 3, 6, 14, 23, 57, 30, 0}};
    std::vector<std::uint32_t> screen(480 * 300);
    TPixelSurface target{screen.data(), 480, 300, 480};
    test::ExpectFramesAllocateNothing(canvases, locale, clock, &target, {0, 0, 480, 300});
}

// The counter sees what it should: a window around an allocation counts it,
// one around nothing counts none.
TEST(CairoFrames, TheCounterCountsAllocationsInsideItsWindowOnly) {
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
