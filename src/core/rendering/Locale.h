// The locale port: the user's date and time formats.
#pragma once

#include <string>

#include "Types.h"

namespace lumenface {

class TLocale {
public:
    virtual ~TLocale() = default;
    // The long date of the user's locale ("Monday, December 21, 2026"). UTF-8.
    virtual std::string LongDate(const TSystemTime& t) = 0;
    // Hour, separator, two-digit minutes, with AM/PM where the locale wants it.
    virtual std::string ShortTime(const TSystemTime& t) = 0;
    // As the short time, with separator and two-digit seconds added.
    virtual std::string LongTime(const TSystemTime& t) = 0;

    // The long date written into out, whose storage is reused: a frame that
    // shows the date formats it without allocating. The platforms' locales
    // write it in place; this form goes through LongDate.
    virtual void LongDateInto(const TSystemTime& t, std::string& out) { out = LongDate(t); }
};

}  // namespace lumenface
