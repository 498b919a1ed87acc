// Frames drawn through the GDI canvas allocate nothing once warmed up.
#include <windows.h>

#include <gtest/gtest.h>

#include "FrameAllocationChecks.h"
#include "GdiCanvas.h"
#include "Win32Locale.h"

namespace lumenface {
namespace {

TEST(GdiFrames, AllocateNothingOnceWarmedUp) {
    TGdiCanvasFactory canvases;
    TWin32Locale locale(L"en-GB");
    TFixedClock clock{TSystemTime{2026, 3, 6, 14, 23, 57, 30, 0}};
    TGdiCanvas target(480, 300);
    test::ExpectFramesAllocateNothing(canvases, locale, clock, target.DC(), {0, 0, 480, 300});
}

// The counter sees what it should: a window around an allocation counts it,
// one around nothing counts none.
TEST(GdiFrames, TheCounterCountsAllocationsInsideItsWindowOnly) {
    test::OpenAllocationWindow();
    EXPECT_EQ(test::CloseAllocationWindow(), 0u);
    test::OpenAllocationWindow();
    int* volatile inside = new int(5);
    EXPECT_EQ(test::CloseAllocationWindow(), 1u);
    delete inside;
}

}  // namespace
}  // namespace lumenface
