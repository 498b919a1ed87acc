/*
 * Converts text in two passes: the first API call gets no buffer and returns the length needed,
 * the second fills the resized string. The forms that return a string wrap those that write into
 * out.
 */
#include "Text.h"

#include <windows.h>

namespace lumenface {

std::wstring Utf8ToWide(std::string_view text) {
    std::wstring wide;
    Utf8ToWide(text, wide);
    return wide;
}

const std::wstring& Utf8ToWide(std::string_view text, std::wstring& out) {
    out.clear();
    // The API treats a length of 0 as an error, so empty text ends here.
    if (text.empty()) return out;
    const int size = static_cast<int>(text.size());
    // With an explicit size no terminator is counted: the two UTF-8 bytes C3 A9 give length 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    out.resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
    return out;
}

std::string WideToUtf8(std::wstring_view text) {
    std::string narrow;
    WideToUtf8(text, narrow);
    return narrow;
}

void WideToUtf8(std::wstring_view text, std::string& out) {
    out.clear();
    if (text.empty()) return;
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
}

}  // namespace lumenface
