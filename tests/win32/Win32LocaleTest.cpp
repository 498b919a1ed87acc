// The Windows locale port: the long date and the two time forms come from the
// locale's own pictures, as UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "Text.h"
#include "Win32Clock.h"
#include "Win32Locale.h"

namespace lumenface {
namespace {

// Monday, 21 December 2026, 14:05:09.
constexpr TSystemTime Moment{2026, 12, 1, 21, 14, 5, 9, 250};

// Byte-wise and case-sensitive, so a UTF-8 part must be spelled in its exact bytes. Tests look for
// parts because the order and punctuation around them belong to the locale.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Win32Locale, EnglishLongDateNamesWeekdayDayMonthAndYear) {
    TWin32Locale locale(L"en-US");
    const std::string date = locale.LongDate(Moment);
    EXPECT_TRUE(Contains(date, "Monday")) << date;
    EXPECT_TRUE(Contains(date, "December")) << date;
    // "21" can only come from the day: the year 2026 does not contain it.
    EXPECT_TRUE(Contains(date, "21")) << date;
    EXPECT_TRUE(Contains(date, "2026")) << date;
}

TEST(Win32Locale, LongDateFollowsTheNamedLocaleAndIsUtf8) {
    TWin32Locale locale(L"de-DE");
    // The weekday comes before the day of the month, as in SYSTEMTIME: 2 is Tuesday, then 3 is the
    // day.
    const std::string date = locale.LongDate({2026, 3, 2, 3, 0, 0, 0, 0});  // Tuesday, 3 March 2026
    EXPECT_TRUE(Contains(date, "Dienstag")) << date;
    // The hex escape ends at "r", which is no hex digit, so the literal needs no split.
    EXPECT_TRUE(Contains(date, "M\xC3\xA4rz")) << date;  // the umlaut as UTF-8
    EXPECT_TRUE(Contains(date, "2026")) << date;
}

TEST(Win32Locale, ShortTimeHasNoSecondsAndLongTimeHasThem) {
    TWin32Locale locale(L"en-US");
    const std::string shortTime = locale.ShortTime(Moment);
    const std::string longTime = locale.LongTime(Moment);
    EXPECT_TRUE(Contains(shortTime, "2:05")) << shortTime;
    EXPECT_TRUE(Contains(shortTime, "PM")) << shortTime;
    // Second 9 would be written "09", which neither hour 2 nor minute 05 can produce.
    EXPECT_FALSE(Contains(shortTime, "09")) << shortTime;
    EXPECT_TRUE(Contains(longTime, "2:05:09")) << longTime;
    EXPECT_TRUE(Contains(longTime, "PM")) << longTime;

    TWin32Locale german(L"de-DE");
    // Exact comparison works here: the 24-hour form has no AM/PM marker or space before it.
    EXPECT_EQ(german.ShortTime(Moment), "14:05");
    EXPECT_EQ(german.LongTime(Moment), "14:05:09");
}

// The user's locale differs between machines, so the expected text is asked of Windows instead of
// written out.
TEST(Win32Locale, UserDefaultLocaleAgreesWithTheSystemCalls) {
    TWin32Locale locale;
    const SYSTEMTIME st{2026, 12, 1, 21, 14, 5, 9, 250};
    wchar_t expected[128];
    // A failed call returns 0 and leaves no text to compare, hence ASSERT, which stops the test
    // before the buffer is read.
    ASSERT_GT(GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, expected, 128, nullptr), 0);
    EXPECT_EQ(locale.LongDate(Moment), WideToUtf8(expected));
    ASSERT_GT(GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, expected, 128), 0);
    EXPECT_EQ(locale.ShortTime(Moment), WideToUtf8(expected));
    // Without TIME_NOSECONDS the seconds stay in.
    ASSERT_GT(GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, expected, 128), 0);
    EXPECT_EQ(locale.LongTime(Moment), WideToUtf8(expected));
}

// Failure shows as an empty string, not as an exception or a fallback to the user's locale.
TEST(Win32Locale, AnUnknownLocaleGivesEmptyText) {
    TWin32Locale locale(L"xx-NOWHERE");
    EXPECT_EQ(locale.LongDate(Moment), "");
    EXPECT_EQ(locale.ShortTime(Moment), "");
}

TEST(Win32Clock, AnswersTheLocalTime) {
    TWin32Clock clock;
    SYSTEMTIME before;
    // The clock is read between two system readings, so its date must match one of them.
    GetLocalTime(&before);
    const TSystemTime now = clock.LocalNow();
    SYSTEMTIME after;
    GetLocalTime(&after);
    // The same day (unless the test runs across midnight, when one side matches).
    EXPECT_TRUE((now.Year == before.wYear && now.Month == before.wMonth && now.Day == before.wDay) ||
                (now.Year == after.wYear && now.Month == after.wMonth && now.Day == after.wDay));
    EXPECT_LE(now.Hour, 23);
    // The weekday is compared with the reading that shares the day: if midnight passes after the
    // first reading, the second one's weekday applies.
    EXPECT_EQ(now.DayOfWeek, now.Day == before.wDay ? before.wDayOfWeek : after.wDayOfWeek);
}

}  // namespace
}  // namespace lumenface
