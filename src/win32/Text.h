// UTF-8 (the core's text) to and from UTF-16 (Windows' text).
#pragma once

#include <string>
#include <string_view>

namespace lumenface {

std::wstring Utf8ToWide(std::string_view text);
// The same into out, whose storage is reused; returns out.
const std::wstring& Utf8ToWide(std::string_view text, std::wstring& out);
std::string WideToUtf8(std::wstring_view text);
// The same into out, whose storage is reused.
void WideToUtf8(std::wstring_view text, std::string& out);

}  // namespace lumenface
