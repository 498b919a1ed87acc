// The system version this program is told it runs on.
#pragma once

#include <windows.h>

namespace lumenface {

// GetVersionEx's answer: the version that the system (and Wine's per-program
// setting) reports to this program. False, with `info` zeroed but for its
// size, when the system does not answer.
bool ReportedOSVersion(OSVERSIONINFOW& info);

// The platform identifier the system reports to this program
// (VER_PLATFORM_WIN32_NT, VER_PLATFORM_WIN32_WINDOWS, ...), 0 when unknown.
DWORD PlatformId();

}  // namespace lumenface
