/*
 * Checks how TIcuLocale writes dates and times and how it settles on a locale. Fixed wall times go
 * through the long date, short time and long time formats of named locales and are compared with
 * the exact text, including midnight, noon and a process time zone far from UTC. Other tests set
 * the locale variables of the environment and look at the name that results, with and without an
 * explicit name. A test that changes the environment puts it back at its end, since later tests in
 * the same process read it.
 */
#include "IcuLocale.h"

#include <gtest/gtest.h>

#include "ScopedEnv.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace lumenface {
namespace {

// Monday, 21 December 2026, 13:05:09.250 local wall time.
constexpr TSystemTime Afternoon{2026, 12, 1, 21, 13, 5, 9, 250};
// The third field is the day of the week, Monday being 1, and the day of the month follows it: 12,
// 1, 21 is Monday, 21 December.
constexpr TSystemTime Morning{2026, 12, 1, 21, 9, 7, 3, 0};

const std::string Nnbsp = "\u202F";  // the locale's own space before AM/PM

struct TFormatCase {
    const char* Locale;
    TSystemTime Time;
    const char* LongDate;
    std::string ShortTime;
    std::string LongTime;
};

class IcuFormats : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(IcuFormats, FormatTheWallTimeInTheLocale) {
    const TFormatCase& p = GetParam();
    TIcuLocale locale(p.Locale);
    EXPECT_EQ(locale.LongDate(p.Time), p.LongDate);
    EXPECT_EQ(locale.ShortTime(p.Time), p.ShortTime);
    EXPECT_EQ(locale.LongTime(p.Time), p.LongTime);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, IcuFormats,
    ::testing::Values(
        TFormatCase{"en_US", Afternoon, "Monday, December 21, 2026", "1:05" + Nnbsp + "PM", "1:05:09" + Nnbsp + "PM"},
        TFormatCase{"en_US.UTF-8", Morning, "Monday, December 21, 2026", "9:07" + Nnbsp + "AM", "9:07:03" + Nnbsp + "AM"},
        TFormatCase{"de_DE", Afternoon, "Montag, 21. Dezember 2026", "13:05", "13:05:09"},
        TFormatCase{"de-DE.UTF-8@euro", Morning, "Montag, 21. Dezember 2026", "09:07", "09:07:03"},
        TFormatCase{"en_GB", Afternoon, "Monday, 21 December 2026", "13:05", "13:05:09"},
        TFormatCase{"fr_FR", Afternoon, "lundi 21 d\u00E9cembre 2026", "13:05", "13:05:09"}));

// Hour 0 and hour 12 both read 12, told apart only by AM and PM. The last case shows that 999
// milliseconds are dropped, not rounded up to midnight.
TEST(IcuLocale, MidnightAndNoonInATwelveHourLocale) {
    TIcuLocale locale("en_US");
    EXPECT_EQ(locale.ShortTime({2026, 1, 4, 1, 0, 0, 0, 0}), "12:00" + Nnbsp + "AM");
    EXPECT_EQ(locale.ShortTime({2026, 1, 4, 1, 12, 0, 0, 0}), "12:00" + Nnbsp + "PM");
    EXPECT_EQ(locale.LongTime({2026, 1, 4, 1, 23, 59, 59, 999}), "11:59:59" + Nnbsp + "PM");
}

TEST(IcuLocale, NoTimeZoneShiftAroundMidnight) {
    // Whatever TZ says, the wall time handed in is the one formatted.
    const char* old = std::getenv("TZ");
    // Copied, because setenv may overwrite or free what getenv pointed to.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "Pacific/Kiritimati", 1);  // UTC+14
    {
        TIcuLocale locale("en_US");
        // 23:59:59 moved on by 14 hours would be the 22nd, and 00:00:00 on the 22nd moved back
        // would be the 21st, so a shift in either direction changes a date.
        EXPECT_EQ(locale.LongDate({2026, 12, 1, 21, 23, 59, 59, 900}), "Monday, December 21, 2026");
        EXPECT_EQ(locale.LongDate({2026, 12, 2, 22, 0, 0, 0, 100}), "Tuesday, December 22, 2026");
        EXPECT_EQ(locale.LongDate({1900, 1, 1, 1, 0, 0, 0, 0}), "Monday, January 1, 1900");
        EXPECT_EQ(locale.LongDate({2024, 2, 4, 29, 12, 0, 0, 0}), "Thursday, February 29, 2024");
    }
    if (saved) setenv("TZ", saved->c_str(), 1);
    else unsetenv("TZ");
}

struct TEnvCase {
    const char* LcAll;
    const char* LcTime;
    const char* Lang;
    const char* Expected;
};

class EnvironmentLocale : public ::testing::TestWithParam<TEnvCase> {};

// Sets or clears a variable for one test, putting the old value back.
TEST_P(EnvironmentLocale, FollowsThePosixPrecedence) {
    const TEnvCase& p = GetParam();
    const TScopedEnv all("LC_ALL", p.LcAll), time("LC_TIME", p.LcTime), lang("LANG", p.Lang);
    EXPECT_EQ(TIcuLocale::EnvironmentLocaleName(), p.Expected);
    EXPECT_EQ(TIcuLocale().Name(), p.Expected);
}

// LC_ALL comes before LC_TIME and LC_TIME before LANG, and an empty value is passed over like a
// missing one. The charset and the @ part are dropped; C, or nothing at all, gives en_US_POSIX.
INSTANTIATE_TEST_SUITE_P(Variables, EnvironmentLocale,
                         ::testing::Values(TEnvCase{"de_DE.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de_DE"},
                                           TEnvCase{nullptr, "fr_FR.UTF-8", "en_GB.UTF-8", "fr_FR"},
                                           TEnvCase{"", "", "en_GB.UTF-8", "en_GB"},
                                           TEnvCase{nullptr, nullptr, "de_AT@euro", "de_AT"},
                                           TEnvCase{nullptr, nullptr, "C.UTF-8", "en_US_POSIX"},
                                           TEnvCase{nullptr, nullptr, nullptr, "en_US_POSIX"}));

TEST(IcuLocale, AnExplicitNameOverridesTheEnvironment) {
    const TScopedEnv all("LC_ALL", "de_DE.UTF-8");
    TIcuLocale locale("en_US");
    EXPECT_EQ(locale.Name(), "en_US");
    EXPECT_EQ(locale.LongDate(Afternoon), "Monday, December 21, 2026");
    EXPECT_EQ(TIcuLocale().LongDate(Afternoon), "Montag, 21. Dezember 2026");
}

// The language decides: en_ZZ is known in spite of its region, while _DE has no language and is
// not.
TEST(IcuLocale, HasFormatsForTheLanguagesItKnowsInAnySpelling) {
    struct TCase {
        const char* Name;
        bool Known;
    };
    const TCase cases[] = {
        {"de_DE", true},         {"de_DE.UTF-8@euro", true}, {"de-AT", true},  {"zh_CN.UTF-8", true},
        {"sr_Latn_RS", true},    {"en_ZZ", true},            {"C", true},      {"POSIX", true},
        {"xx_YY", false},        {"qq", false},              {"_DE", false},   {"zz-ZZ.UTF-8", false},
    };
    for (const TCase& c : cases) EXPECT_EQ(TIcuLocale::HasFormatsFor(c.Name), c.Known) << c.Name;
}

}  // namespace
}  // namespace lumenface
