// A locale for the faces' tests: a date that changes length with the day,
// times as the digits.
#pragma once

#include <string>

#include "Locale.h"

namespace lumenface::test {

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

}  // namespace lumenface::test
