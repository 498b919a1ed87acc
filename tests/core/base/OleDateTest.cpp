/*
 * Converts calendar times to day-number doubles and back, then checks how EOSError builds its
 * message and what text it keeps. Whole days count from zero and the fraction is the time of day,
 * so 3:00 gives 3 / 24 = 0.125.
 */
#include "OleDate.h"

#include <gtest/gtest.h>

#include "OSError.h"

namespace lumenface {
namespace {

TEST(OleDate, KnownDatesRoundTrip) {
    struct Case { TSystemTime Time; double Date; };
    const Case cases[] = {
        {{1899, 12, 6, 30, 0, 0, 0, 0}, 0.0},
        {{1900, 1, 1, 1, 0, 0, 0, 0}, 2.0},
        {{2026, 12, 1, 21, 3, 0, 0, 0}, 46377.125},
        {{2000, 2, 2, 29, 12, 0, 0, 0}, 36585.5},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(SystemTimeToDate(c.Time), c.Date) << c.Time.Year << "-" << c.Time.Month;
        EXPECT_EQ(DateToSystemTime(c.Date), c.Time) << c.Date;
    }
}

TEST(OleDate, MillisecondsSurviveTheRoundTrip) {
    // The last millisecond of a day: a result rounded to whole seconds would land in the next day.
    const TSystemTime t{2026, 12, 2, 22, 23, 59, 59, 999};
    EXPECT_EQ(DateToSystemTime(SystemTimeToDate(t)), t);
    EXPECT_DOUBLE_EQ(Frac(2.75), 0.75);
    EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
}

TEST(OSError, MessagesCarryTheCodeAndTheSystemText) {
    EXPECT_STREQ(EOSError(5, "Access is denied.").what(), "System Error.  Code: 5.\r\nAccess is denied.");
    EXPECT_STREQ(EOSError(0, "ignored").what(), "A call to an OS function failed");
    EXPECT_EQ(EOSError(8, "x").Code(), 8);
}

TEST(OSError, KeepsTheTextItWasRaisedWithWhereTheMessageLeavesItOut) {
    // Code 0 gets a fixed message, so SystemText is where the text passed in can still be read.
    EXPECT_EQ(EOSError(0, "invalid value (typically too big) for the size").SystemText(),
              "invalid value (typically too big) for the size");
    EXPECT_EQ(EOSError(5, "Access is denied.").SystemText(), "Access is denied.");
    EXPECT_EQ(EOSError(0, "").SystemText(), "");
}

}  // namespace
}  // namespace lumenface
