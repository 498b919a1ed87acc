/*
 * Returns the local time field by field, with the weekday before the day as in SYSTEMTIME.
 */
#include "Win32Clock.h"

#include <windows.h>

namespace lumenface {

TSystemTime TWin32Clock::LocalNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDayOfWeek, now.wDay,
            now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

}  // namespace lumenface
