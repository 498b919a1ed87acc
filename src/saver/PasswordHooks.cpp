#include "PasswordHooks.h"

#include <windows.h>

#include "PasswordPlatform.h"
#include "SaverWindow.h"
#include "Startup.h"

namespace lumenface {

namespace {

using TVerifyScreenSavePwd = BOOL(WINAPI*)(HWND);
using TPwdChangePasswordA = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);

// A library loaded from the system directory, unloaded when the scope ends.
class TSystemLibrary {
public:
    TSystemLibrary(TPasswordPlatform& platform, const wchar_t* name)
        : Platform(platform), Module(platform.LoadSystemLibrary(name)) {}
    ~TSystemLibrary() {
        if (Module != nullptr) Platform.FreeLibrary(Module);
    }
    TSystemLibrary(const TSystemLibrary&) = delete;
    TSystemLibrary& operator=(const TSystemLibrary&) = delete;

    bool Loaded() const { return Module != nullptr; }

    // The named entry point as `F`, or nullptr when the library lacks it.
    template <typename F>
    F Proc(const char* name) const {
        // Through void (*)(), the one function type every other converts from
        // without a cast-function-type warning.
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(Platform.GetProc(Module, name)));
    }

private:
    TPasswordPlatform& Platform;
    HMODULE Module;
};

// Shows the mouse cursor for the scope: the display count goes up by one and
// back down, also when an error passes.
class TShownCursor {
public:
    explicit TShownCursor(TPasswordPlatform& platform) : Platform(platform) {
        Platform.ShowCursor(TRUE);
    }
    ~TShownCursor() { Platform.ShowCursor(FALSE); }
    TShownCursor(const TShownCursor&) = delete;
    TShownCursor& operator=(const TShownCursor&) = delete;

private:
    TPasswordPlatform& Platform;
};

}  // namespace

bool VerifySaverPassword() {
    TPasswordPlatform& platform = CurrentPasswordPlatform();
    if (platform.IsNTFamily()) return true;

    DWORD usePassword = 0;
    if (!platform.ReadUsePassword(usePassword) || usePassword == 0) return true;

    const TSystemLibrary library(platform, L"PASSWORD.CPL");
    if (!library.Loaded()) return true;
    const auto verify = library.Proc<TVerifyScreenSavePwd>("VerifyScreenSavePwd");
    if (verify == nullptr) return true;

    const TShownCursor cursor(platform);
    const bool verified = verify(SaverWindow) != 0;
    platform.MessageBeep(0);
    return verified;
}

void ChangeSaverPassword() {
    TPasswordPlatform& platform = CurrentPasswordPlatform();
    const TSystemLibrary library(platform, L"MPR.DLL");
    if (!library.Loaded()) return;
    const auto change = library.Proc<TPwdChangePasswordA>("PwdChangePasswordA");
    if (change == nullptr) return;
    change("SCRSAVE", ParentWindow, 0, nullptr);
}

}  // namespace lumenface
