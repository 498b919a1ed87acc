/*
 * Takes one reading of the system clock and splits it into local calendar fields and milliseconds,
 * so that the parts all describe the same instant.
 */
#include "SystemClock.h"

#include <chrono>
#include <ctime>

namespace lumenface {

TSystemTime TSystemClock::LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    TSystemTime t{};
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
    t.Year = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.Month = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.DayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    t.Day = static_cast<std::uint16_t>(local.tm_mday);
    t.Hour = static_cast<std::uint16_t>(local.tm_hour);
    t.Minute = static_cast<std::uint16_t>(local.tm_min);
    t.Second = static_cast<std::uint16_t>(local.tm_sec < 60 ? local.tm_sec : 59);  // leap second
    t.Milliseconds = static_cast<std::uint16_t>(ms.count());
    return t;
}

}  // namespace lumenface
