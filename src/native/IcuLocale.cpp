/*
 * Turns a wall time into date and time text in one locale's style through ICU, with a plain
 * numeric form when ICU cannot supply any. The constructor settles the locale and builds the
 * formats and the calendar, all set to GMT. Each date or time call then hands its format to
 * FormatInto, which converts the fields to an instant with ToUDate and formats that. The calls
 * share one Calendar and one Text buffer and change both, so two threads must not use the same
 * object at once.
 */
#include "IcuLocale.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace lumenface {
namespace {

// Takes ownership of ICU's new object. A null stays null, and FormatInto then writes the numeric
// form.
std::unique_ptr<icu::DateFormat> MakeFormat(icu::DateFormat* format) {
    std::unique_ptr<icu::DateFormat> owned(format);
    // The time handed in is already local wall time: format it unshifted.
    if (owned) owned->setTimeZone(*icu::TimeZone::getGMT());
    return owned;
}

}  // namespace

struct TIcuLocale::TFormats {
    icu::Locale Locale;
    std::unique_ptr<icu::DateFormat> LongDate;
    std::unique_ptr<icu::DateFormat> ShortTime;
    std::unique_ptr<icu::DateFormat> LongTime;
    std::unique_ptr<icu::Calendar> Calendar;  // proleptic enough from 1899 on

    // The wall time as ICU's instant in GMT; false when ICU refuses it.
    bool ToUDate(const TSystemTime& t, UDate& date) {
        if (!Calendar) return false;
        // Drops the fields left by the last call, which could otherwise mix with the new ones.
        Calendar->clear();
        // ICU counts months from 0, so February goes in as 1. The calendar is lenient by default:
        // a day or hour out of range rolls over instead of failing.
        Calendar->set(t.Year, t.Month - 1, t.Day, t.Hour, t.Minute, t.Second);
        Calendar->set(UCAL_MILLISECOND, t.Milliseconds);
        UErrorCode status = U_ZERO_ERROR;
        date = Calendar->getTime(status);
        return U_SUCCESS(status);
    }

    std::string Format(icu::DateFormat* format, const TSystemTime& t, bool wantDate, bool wantSeconds) {
        std::string text;
        FormatInto(format, t, wantDate, wantSeconds, text);
        return text;
    }

    // Into out, through Text: both keep their storage from call to call.
    void FormatInto(icu::DateFormat* format, const TSystemTime& t, bool wantDate, bool wantSeconds,
                    std::string& out) {
        out.clear();
        UDate date = 0;
        if (format && ToUDate(t, date)) {
            // format and toUTF8String both append, so Text is emptied here as out was above.
            Text.remove();
            format->format(date, Text);
            Text.toUTF8String(out);
            if (!out.empty()) return;
        }
        // ICU without data: an unambiguous numeric form.
        char buffer[16];
        // The remainders hold each field to its width: the longest form takes 10 characters and
        // the terminator, within the 16 bytes.
        if (wantDate)
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.Year % 10000, t.Month % 100, t.Day % 100);
        else if (wantSeconds)
            std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.Hour % 100, t.Minute % 100, t.Second % 100);
        else
            std::snprintf(buffer, sizeof buffer, "%02d:%02d", t.Hour % 100, t.Minute % 100);
        out = buffer;
    }

    icu::UnicodeString Text;
};

std::string TIcuLocale::ToIcuName(const std::string& posixName) {
    // Cuts at the first dot or at-sign, so "C.UTF-8" becomes "C" and is caught by the test below.
    std::string name = posixName.substr(0, posixName.find_first_of(".@"));
    for (char& c : name)
        if (c == '-') c = '_';
    if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
    return name;
}

bool TIcuLocale::HasFormatsFor(const std::string& posixName) {
    // Only the language is compared, so a country ICU does not know still counts. An empty
    // language matches nothing.
    const std::string language = icu::Locale(ToIcuName(posixName).c_str()).getLanguage();
    std::int32_t count = 0;
    const icu::Locale* available = icu::DateFormat::getAvailableLocales(count);
    for (std::int32_t i = 0; i < count; ++i)
        if (!language.empty() && language == available[i].getLanguage()) return true;
    return false;
}

std::string TIcuLocale::EnvironmentLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string is passed over like an unset one: an empty LC_ALL lets
        // LC_TIME or LANG decide.
        if (value && *value) return ToIcuName(value);
    }
    return ToIcuName("");
}

TIcuLocale::TIcuLocale(const std::string& name) : Formats(std::make_unique<TFormats>()) {
    const std::string icuName = name.empty() ? EnvironmentLocaleName() : ToIcuName(name);
    Formats->Locale = icu::Locale::createFromName(icuName.c_str());
    // A name ICU cannot parse falls back to the root locale, so the formats below get a usable
    // one.
    if (Formats->Locale.isBogus()) Formats->Locale = icu::Locale::getRoot();
    const icu::Locale& locale = Formats->Locale;
    Formats->LongDate = MakeFormat(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
    Formats->ShortTime = MakeFormat(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    Formats->LongTime = MakeFormat(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    UErrorCode status = U_ZERO_ERROR;
    // The same zone as the formats, so 14:30 goes in and comes out as 14:30. If creation fails,
    // Calendar stays null and each text takes the numeric form.
    auto calendar = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), status);
    if (U_SUCCESS(status)) Formats->Calendar = std::move(calendar);
}

TIcuLocale::~TIcuLocale() = default;

std::string TIcuLocale::LongDate(const TSystemTime& t) {
    return Formats->Format(Formats->LongDate.get(), t, true, false);
}

void TIcuLocale::LongDateInto(const TSystemTime& t, std::string& out) {
    Formats->FormatInto(Formats->LongDate.get(), t, true, false, out);
}

std::string TIcuLocale::ShortTime(const TSystemTime& t) {
    return Formats->Format(Formats->ShortTime.get(), t, false, false);
}

std::string TIcuLocale::LongTime(const TSystemTime& t) {
    return Formats->Format(Formats->LongTime.get(), t, false, true);
}

std::string TIcuLocale::Name() const { return Formats->Locale.getName(); }

}  // namespace lumenface
