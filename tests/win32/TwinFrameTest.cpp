// Frames drawn in part through the GDI canvas under Wine, the shipped
// Windows path: every frame of every face equals a twin's drawn whole, and
// the changed area holds every changed pixel (TwinFrameChecks.h).
#include <windows.h>

#include <gtest/gtest.h>

#include "GdiCanvas.h"
#include "TwinFrameChecks.h"
#include "Win32Locale.h"

namespace lumenface {
namespace {

class GdiTwinFrames : public ::testing::TestWithParam<test::TTwinCase> {};

TEST_P(GdiTwinFrames, DrawnInPartEqualDrawnWholeAndNameWhereTheyChange) {
    TGdiCanvasFactory canvases;
    TWin32Locale locale(L"en-US");
    TGdiCanvas target(GetParam().Width, GetParam().Height);
    test::ExpectFramesDrawnInPartEqualWhole(canvases, locale, target.DC(), GetParam(),
                                            test::MinimumInPart(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Settings, GdiTwinFrames, ::testing::ValuesIn(test::TwinCases()));

}  // namespace
}  // namespace lumenface
