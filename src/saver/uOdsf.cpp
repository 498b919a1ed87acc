/*
 * Formats diagnostic text, converts it from UTF-8 to wide characters behind a fixed prefix and
 * passes it to one replaceable process-wide sink.
 */
#include "uOdsf.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Text.h"

namespace lumenface {

namespace {

void DebuggerSink(const wchar_t* line) { OutputDebugStringW(line); }

TDebugSink Sink = DebuggerSink;

}  // namespace

TDebugSink SetDebugSink(TDebugSink sink) {
    const TDebugSink previous = Sink;
    // Sink is never null, so DebugOut calls it unchecked.
    Sink = sink != nullptr ? sink : DebuggerSink;
    return previous;
}

void DebugOut(std::string_view text) {
    const std::wstring line = L"<scr> " + Utf8ToWide(text);
    Sink(line.c_str());
}

void DebugOutFmt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {  // a format the runtime cannot handle: log the format itself
        va_end(args);
        DebugOut(format);
        return;
    }
    // The measured length leaves out the terminator: "abc" gives 3 and needs 4 bytes.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    DebugOut(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

}  // namespace lumenface
