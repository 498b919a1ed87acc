#include "OSVersion.h"

namespace lumenface {

bool ReportedOSVersion(OSVERSIONINFOW& info) {
    info = OSVERSIONINFOW{};
    info.dwOSVersionInfoSize = sizeof info;
    // GetVersionEx is deprecated, but it answers with the version that the
    // system (and Wine's per-program setting) reports to this program, which
    // is what the platform checks ask.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4996)
#endif
    const BOOL known = GetVersionExW(&info);
#if defined(_MSC_VER)
#pragma warning(pop)
#endif
    return known != FALSE;
}

DWORD PlatformId() {
    OSVERSIONINFOW info;
    return ReportedOSVersion(info) ? info.dwPlatformId : 0;
}

}  // namespace lumenface
