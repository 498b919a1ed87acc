// The locale port on Windows: the user's long date, short and long time
// through GetDateFormatEx / GetTimeFormatEx.
#pragma once

#include <string>
#include <utility>

#include "Locale.h"

namespace lumenface {

class TWin32Locale : public TLocale {
public:
    // The user's default locale.
    TWin32Locale() = default;
    // A named locale ("en-US", "de-DE"); an empty name is the user's default.
    explicit TWin32Locale(std::wstring localeName) : LocaleName(std::move(localeName)) {}

    std::string LongDate(const TSystemTime& t) override;
    std::string ShortTime(const TSystemTime& t) override;
    std::string LongTime(const TSystemTime& t) override;
    void LongDateInto(const TSystemTime& t, std::string& out) override;

private:
    const wchar_t* Name() const;
    std::wstring LocaleName;
};

}  // namespace lumenface
