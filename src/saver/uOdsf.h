// The diagnostic log: lines for an attached debugger, each prefixed "<scr> ".
#pragma once

#include <string_view>

namespace lumenface {

// Writes "<scr> " followed by the text (UTF-8), with nothing appended.
void DebugOut(std::string_view text);

// printf-style formatting (UTF-8 arguments), then DebugOut. Any length.
void DebugOutFmt(const char* format, ...);

// Where the finished lines go: OutputDebugStringW unless replaced (tests
// capture the log this way). nullptr restores the debugger stream. Returns
// the sink that was in place.
using TDebugSink = void (*)(const wchar_t* line);
TDebugSink SetDebugSink(TDebugSink sink);

}  // namespace lumenface
