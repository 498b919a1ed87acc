#include "OSErrorWin.h"

#include "OSError.h"
#include "Text.h"

namespace lumenface {

std::string SystemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER takes the address of the pointer in the
    // buffer argument; the system's text has no length limit this way.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return {};
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.remove_suffix(1);
    std::string result = WideToUtf8(text);
    LocalFree(buffer);
    return result;
}

void RaiseOSError(DWORD code) {
    throw EOSError(static_cast<int>(code), SystemErrorText(code));
}

void RaiseLastOSError() {
    RaiseOSError(GetLastError());
}

}  // namespace lumenface
