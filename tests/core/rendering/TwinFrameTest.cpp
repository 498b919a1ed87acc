// Frames drawn in part on the core's fake canvas, which tells where its
// calls draw: every frame of every face equals a twin's drawn whole, and
// the changed area holds every changed pixel (TwinFrameChecks.h).
#include <gtest/gtest.h>

#include <string>

#include "DayLocale.h"
#include "FakeCanvas.h"
#include "Locale.h"
#include "TwinFrameChecks.h"

namespace lumenface {
namespace {

class TwinFrames : public ::testing::TestWithParam<test::TTwinCase> {};

TEST_P(TwinFrames, DrawnInPartEqualDrawnWholeAndNameWhereTheyChange) {
    test::TFakeCanvasFactory canvases;
    canvases.Predicts = true;
    test::TDayLocale locale;
    // The fake canvas keeps what it copies itself.
    test::ExpectFramesDrawnInPartEqualWhole(canvases, locale, nullptr, GetParam(),
                                            test::MinimumInPart(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Settings, TwinFrames, ::testing::ValuesIn(test::TwinCases()));

}  // namespace
}  // namespace lumenface
