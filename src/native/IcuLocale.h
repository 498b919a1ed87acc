// The locale port on ICU: the locale's full date style for the long date,
// its short and medium time styles for the short and long time.
#pragma once

#include <memory>
#include <string>

#include "Locale.h"
#include "Types.h"

namespace lumenface {

class TIcuLocale : public TLocale {
public:
    // An empty name takes the user's locale from the environment (LC_ALL,
    // then LC_TIME, then LANG); "de_DE.UTF-8", "de-DE" and "de_DE" are the same.
    explicit TIcuLocale(const std::string& name = "");
    ~TIcuLocale() override;
    TIcuLocale(const TIcuLocale&) = delete;
    TIcuLocale& operator=(const TIcuLocale&) = delete;

    std::string LongDate(const TSystemTime& t) override;
    std::string ShortTime(const TSystemTime& t) override;
    std::string LongTime(const TSystemTime& t) override;
    void LongDateInto(const TSystemTime& t, std::string& out) override;

    // The ICU locale in use ("en_US").
    std::string Name() const;

    // The locale name from the environment in ICU's form; "en_US_POSIX" for
    // the C and POSIX locales and when nothing is set.
    static std::string EnvironmentLocaleName();
    // A POSIX locale name ("de_DE.UTF-8@euro") in ICU's form ("de_DE").
    static std::string ToIcuName(const std::string& posixName);
    // Whether ICU has date and time formats for the locale's language
    // ("zh_CN" and "en_ZZ" fall back to "zh" and "en"; "xx_YY" has none).
    static bool HasFormatsFor(const std::string& posixName);

private:
    struct TFormats;
    std::unique_ptr<TFormats> Formats;
};

}  // namespace lumenface
