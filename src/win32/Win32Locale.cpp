#include "Win32Locale.h"

#include <windows.h>

#include <iterator>

#include "Text.h"

namespace lumenface {
namespace {

SYSTEMTIME ToSystemTime(const TSystemTime& t) {
    SYSTEMTIME st;
    st.wYear = t.Year;
    st.wMonth = t.Month;
    st.wDayOfWeek = t.DayOfWeek;
    st.wDay = t.Day;
    st.wHour = t.Hour;
    st.wMinute = t.Minute;
    st.wSecond = t.Second;
    st.wMilliseconds = t.Milliseconds;
    return st;
}

// Both format calls answer the length needed (terminator included) when asked
// with no buffer, and 0 on failure; a failure gives an empty string. Into
// out: a buffer on the stack holds what any locale gives, so only a text
// longer than out has held allocates.
template <typename Format>
void FormatInto(Format format, std::string& out) {
    wchar_t text[256];
    int written = format(text, static_cast<int>(std::size(text)));
    if (written > 0) {
        WideToUtf8(std::wstring_view(text, static_cast<size_t>(written - 1)), out);
        return;
    }
    const int length = format(nullptr, 0);  // longer than the buffer, or failed
    out.clear();
    if (length <= 0) return;
    std::wstring longer(static_cast<size_t>(length), L'\0');
    written = format(longer.data(), length);
    if (written <= 0) return;
    longer.resize(static_cast<size_t>(written - 1));
    WideToUtf8(longer, out);
}

template <typename Format>
std::string FormatWith(Format format) {
    std::string text;
    FormatInto(format, text);
    return text;
}

}  // namespace

const wchar_t* TWin32Locale::Name() const {
    return LocaleName.empty() ? LOCALE_NAME_USER_DEFAULT : LocaleName.c_str();
}

std::string TWin32Locale::LongDate(const TSystemTime& t) {
    const SYSTEMTIME st = ToSystemTime(t);
    return FormatWith([&](wchar_t* buffer, int size) {
        return GetDateFormatEx(Name(), DATE_LONGDATE, &st, nullptr, buffer, size, nullptr);
    });
}

void TWin32Locale::LongDateInto(const TSystemTime& t, std::string& out) {
    const SYSTEMTIME st = ToSystemTime(t);
    FormatInto([&](wchar_t* buffer, int size) {
        return GetDateFormatEx(Name(), DATE_LONGDATE, &st, nullptr, buffer, size, nullptr);
    }, out);
}

std::string TWin32Locale::ShortTime(const TSystemTime& t) {
    const SYSTEMTIME st = ToSystemTime(t);
    return FormatWith([&](wchar_t* buffer, int size) {
        return GetTimeFormatEx(Name(), TIME_NOSECONDS, &st, nullptr, buffer, size);
    });
}

std::string TWin32Locale::LongTime(const TSystemTime& t) {
    const SYSTEMTIME st = ToSystemTime(t);
    return FormatWith([&](wchar_t* buffer, int size) {
        return GetTimeFormatEx(Name(), 0, &st, nullptr, buffer, size);
    });
}

}  // namespace lumenface
