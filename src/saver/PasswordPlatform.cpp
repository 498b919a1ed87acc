/*
 * Forwards the password hooks' requests to Windows and holds the process-wide choice of who
 * answers them. While Current is null, CurrentPasswordPlatform falls back to the real
 * implementation; SetPasswordPlatform swaps in another and hands back the previous pointer, so a
 * caller can restore it.
 */
#include "PasswordPlatform.h"

#include <string>

#include "Handles.h"
#include "RegistryValue.h"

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
        return ReadRegistryDword(key, L"ScreenSaveUsePassword", value);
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

// Not owned: a replacement must stay alive for as long as it is current.
TPasswordPlatform* Current = nullptr;

}  // namespace

HMODULE LoadLibraryFromSystemDirectory(const wchar_t* name) {
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Any other failure, such as a missing file, returns nullptr here without a second attempt.
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return module;
    // Systems without the search flags reject it as an invalid parameter.
    wchar_t directory[MAX_PATH];
    const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
    // more means there is no path to use.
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
