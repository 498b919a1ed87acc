/*
 * Converts between broken-down times and fractional day counts. Both directions pass through a
 * whole number of days from 1970-01-01, worked out in 400-year eras of 146097 days, and add or
 * remove the epoch offset. The time of day is handled separately in milliseconds.
 */
#include "OleDate.h"

#include <cmath>
#include <cstdint>

namespace lumenface {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 is the days before it: April gives 155 / 5 =
    // 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Taking out the leap days first lets a plain division by 365 give the year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

constexpr std::int64_t kEpochOffsetDays = 25569;  // 1899-12-30 .. 1970-01-01
constexpr std::int64_t kMsPerDay = 86400000;

}  // namespace

double Frac(double x) { return x - std::trunc(x); }

DATE SystemTimeToDate(const TSystemTime& t) {
    const std::int64_t days = DaysFromCivil(t.Year, t.Month, t.Day) + kEpochOffsetDays;
    const double ms = ((t.Hour * 60.0 + t.Minute) * 60.0 + t.Second) * 1000.0 + t.Milliseconds;
    // Noon on 1970-01-01 gives 25569.5.
    return static_cast<double>(days) + ms / kMsPerDay;
}

TSystemTime DateToSystemTime(DATE d) {
    // Rounding before the split lets a time a hair below midnight carry into the next day.
    std::int64_t totalMs = std::llround(d * kMsPerDay);
    std::int64_t days = totalMs / kMsPerDay;
    std::int64_t ms = totalMs % kMsPerDay;
    if (ms < 0) { ms += kMsPerDay; --days; }
    std::int64_t y;
    unsigned m, dd;
    const std::int64_t unixDays = days - kEpochOffsetDays;
    CivilFromDays(unixDays, y, m, dd);
    TSystemTime t{};
    t.Year = static_cast<std::uint16_t>(y);
    t.Month = static_cast<std::uint16_t>(m);
    t.Day = static_cast<std::uint16_t>(dd);
    // The remainder can be as low as -6, so 11 keeps the sum positive; day 0 gives 11 % 7 = 4,
    // Thursday.
    t.DayOfWeek = static_cast<std::uint16_t>(((unixDays % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.Hour = static_cast<std::uint16_t>(ms / 3600000);
    t.Minute = static_cast<std::uint16_t>(ms / 60000 % 60);
    t.Second = static_cast<std::uint16_t>(ms / 1000 % 60);
    t.Milliseconds = static_cast<std::uint16_t>(ms % 1000);
    return t;
}

}  // namespace lumenface
