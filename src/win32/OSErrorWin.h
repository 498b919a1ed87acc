// Raising the operating-system error from Windows' last-error code.
#pragma once

#include <windows.h>

#include <string>

namespace lumenface {

// The system's text for an error code, UTF-8, without the trailing line break
// that FormatMessage appends; empty when the system has no text for it.
std::string SystemErrorText(DWORD code);

// Throws EOSError with GetLastError() and the system's text for it.
[[noreturn]] void RaiseLastOSError();

// Throws EOSError for a given code (the code read by the caller).
[[noreturn]] void RaiseOSError(DWORD code);

}  // namespace lumenface
