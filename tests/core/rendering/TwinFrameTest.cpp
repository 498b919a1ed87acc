// Frames drawn in part on the core's fake canvas, which tells where its
// calls draw: every frame of every face equals a twin's drawn whole, and
// the changed area holds every changed pixel (TwinFrameChecks.h).
#include <gtest/gtest.h>

#include <string>

#include "FakeCanvas.h"
#include "Locale.h"
#include "TwinFrameChecks.h"

namespace lumenface {
namespace {

// A date that changes length with the day, times as the digits.
struct TDayLocale : TLocale {
    std::string LongDate(const TSystemTime& t) override {
        return "Day " + std::string(t.Day % 3 == 0 ? "the long one " : "") + std::to_string(t.Day) + " of 2026";
    }
    std::string ShortTime(const TSystemTime& t) override {
        return std::to_string(t.Hour) + ":" + (t.Minute < 10 ? "0" : "") + std::to_string(t.Minute);
    }
    std::string LongTime(const TSystemTime& t) override {
        return ShortTime(t) + ":" + (t.Second < 10 ? "0" : "") + std::to_string(t.Second);
    }
};

class TwinFrames : public ::testing::TestWithParam<test::TTwinCase> {};

TEST_P(TwinFrames, DrawnInPartEqualDrawnWholeAndNameWhereTheyChange) {
    test::TFakeCanvasFactory canvases;
    canvases.Predicts = true;
    TDayLocale locale;
    // The fake canvas keeps what it copies itself.
    test::ExpectFramesDrawnInPartEqualWhole(canvases, locale, nullptr, GetParam(),
                                            test::MinimumInPart(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Settings, TwinFrames, ::testing::ValuesIn(test::TwinCases()));

}  // namespace
}  // namespace lumenface
