#include "PasswordPlatform.h"

#include <string>

#include "Handles.h"

namespace lumenface {

namespace {

constexpr REGSAM KeyRead = 0x20019;  // KEY_READ

class TRealPasswordPlatform final : public TPasswordPlatform {
public:
    bool IsNTFamily() override { return PlatformId() == VER_PLATFORM_WIN32_NT; }

    bool ReadUsePassword(DWORD& value) override {
        TRegKey key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KeyRead,
                          key.Receive()) != ERROR_SUCCESS)
            return false;
        // A value shorter than 4 bytes fills only the low bytes: start from 0.
        BYTE buffer[4] = {0, 0, 0, 0};
        DWORD size = sizeof buffer;
        const LONG status =
            RegQueryValueExW(key, L"ScreenSaveUsePassword", nullptr, nullptr, buffer, &size);
        if (status != ERROR_SUCCESS) return false;
        value = static_cast<DWORD>(buffer[0]) | static_cast<DWORD>(buffer[1]) << 8 |
                static_cast<DWORD>(buffer[2]) << 16 | static_cast<DWORD>(buffer[3]) << 24;
        return true;
    }

    HMODULE LoadSystemLibrary(const wchar_t* name) override {
        return LoadLibraryFromSystemDirectory(name);
    }

    FARPROC GetProc(HMODULE module, const char* name) override {
        return ::GetProcAddress(module, name);
    }

    void FreeLibrary(HMODULE module) override { ::FreeLibrary(module); }

    int ShowCursor(BOOL show) override { return ::ShowCursor(show); }

    void MessageBeep(UINT type) override { ::MessageBeep(type); }
};

TPasswordPlatform* Current = nullptr;

}  // namespace

DWORD PlatformId() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // GetVersionEx is deprecated, but it answers with the version that the
    // system (and Wine's per-program setting) reports to this program.
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4996)
#endif
    const BOOL known = GetVersionExW(&info);
#if defined(_MSC_VER)
#pragma warning(pop)
#endif
    return known ? info.dwPlatformId : 0;
}

HMODULE LoadLibraryFromSystemDirectory(const wchar_t* name) {
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return module;
    // Systems without the search flags reject it as an invalid parameter.
    wchar_t directory[MAX_PATH];
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring path(directory, length);
    if (path.back() != L'\\') path += L'\\';
    path += name;
    return LoadLibraryW(path.c_str());
}

TPasswordPlatform& RealPasswordPlatform() {
    static TRealPasswordPlatform platform;
    return platform;
}

TPasswordPlatform& CurrentPasswordPlatform() {
    return Current != nullptr ? *Current : RealPasswordPlatform();
}

TPasswordPlatform* SetPasswordPlatform(TPasswordPlatform* platform) {
    TPasswordPlatform* previous = Current;
    Current = platform;
    return previous;
}

}  // namespace lumenface
